// A program that does nothing, with the same shared libraries loaded as the headless runner: the floor a
// boot of the runner is measured against (loading and relocating the libraries, starting and ending a
// process), in tools/bench_report.sh. The linker keeps only libraries a program uses, so one function of
// each is named (never called).
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <LinearMath/btAlignedAllocator.h>
#include <Recast.h>
#include <sqlite3.h>

int main() {
    static const void* volatile used[] = {
        reinterpret_cast<const void*>(&btAlignedAllocInternal),
        reinterpret_cast<const void*>(&btGjkEpaSolver2::StackSizeRequirement),
        reinterpret_cast<const void*>(&btTypedConstraint::getFixedBody),
        reinterpret_cast<const void*>(&rcAllocHeightfield),
        reinterpret_cast<const void*>(&dtAllocNavMesh),
        reinterpret_cast<const void*>(&dtAllocCrowd),
        reinterpret_cast<const void*>(&sqlite3_libversion),
    };
    return used[0] == nullptr ? 1 : 0;
}
