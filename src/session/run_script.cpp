// Carrying out a parsed script on a booted session.
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "core/game_manager.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "screens/main_menu.h"
#include "screens/ui_manager.h"
#include "session/expr.h"
#include "session/session.h"
#include "session/widgets.h"

namespace sim {

namespace {

// Walks the commands in order, with Do choosing a handler for each. Handlers in this class that
// let the game advance do so through Step, so the frame limit, the invariant check and the write
// check also cover the frames spent by a click or a wait. A handler reports its own failure to
// err_ and returns false, which Run turns into the exit code.
class Runner {
public:
    Runner(Session& session, const Script& script, Driver& driver, std::ostream& out, std::ostream& err)
        : session_(session), script_(script), driver_(driver), out_(out), err_(err) {}

    // Returns 1 at the first command that fails, leaving the later ones unrun, and 0 after the
    // last. The closing line is printed only on success.
    int Run() {
        for (const Command& c : script_.commands) {
            // Set before Do because Fail and the notes in Click read the line number through this
            // pointer, which is null until the first command.
            line_ = &c;
            if (!Do(c)) return 1;
        }
        out_ << "ran " << session_.frame() << " frames\n";
        return 0;
    }

private:
    // Starts a message with the script's name and line and hands back the stream; the caller adds
    // the rest and the newline.
    std::ostream& Fail() { return err_ << Echo(script_.source) << ":" << line_->line << ": "; }

    // The limit is tested before the frame runs: with maxFrames at 100, a step asked for when the
    // session's counter reads 100 is refused.
    bool Step() {
        if (session_.frame() >= session_.options().maxFrames) {
            Fail() << "more than --max-frames " << session_.options().maxFrames << " frames\n";
            return false;
        }
        // A driver with its own stepFrame advances the game itself, so the session has to be told
        // afterwards; otherwise the session steps the frame.
        if (driver_.stepFrame) {
            driver_.stepFrame();
            session_.FrameStepped();
        } else {
            session_.StepFrame();
        }
        // Checked after each step, so the run stops at the frame that broke the invariant and not
        // at some later expectation.
        if (!session_.brokenInvariant().empty()) {
            Fail() << session_.brokenInvariant() << "\n";
            return false;
        }
        if (!session_.writeError().empty()) {
            err_ << session_.writeError() << "\n";
            return false;
        }
        return true;
    }

    bool Frames(long long n) {
        for (long long i = 0; i < n; ++i)
            if (!Step()) return false;
        return true;
    }

    // The state is entered and takes input (UIManager::StateTakingInput). Before the first switch the
    // recorded MENU is no menu yet: the blocker exists once the screens are loaded.
    static bool StateReached(UISTATE state) {
        // No UIManager yet counts as not reached, so an until started early keeps waiting instead
        // of failing.
        const UIManager* ui = UIManager::Instance();
        return ui && ui->StateTakingInput() == state;
    }

    // The state line's key a condition reads first: the part of the line worth building for it.
    static std::string_view TopKey(const Expr& e) {
        // An empty path, or one whose first part is not a string, gives an empty key. The view
        // points into the expression, so it is valid only while the condition lives.
        const auto* key = e.path.empty() ? nullptr : std::get_if<std::string>(&e.path.front());
        return key ? std::string_view(*key) : std::string_view();
    }

    // Null when the condition holds; else the first comparison that fails in its first alternative (its
    // value in `actual`), which a message names.
    const Expr* Failing(const Condition& condition, std::string& actual) {
        const Expr* first = nullptr;
        std::string firstActual;
        // One alternative whose comparisons all hold is enough. With {A, B} and {C}, a false A
        // skips B and C is tried next; if C is false too, A is returned.
        for (const std::vector<Expr>& all : condition.any) {
            const Expr* failed = nullptr;
            for (const Expr& e : all)
                if (!Evaluate(e, session_.State(/*report=*/false, TopKey(e)), actual)) {
                    failed = &e;
                    break;
                }
            if (!failed) return nullptr;
            // Later alternatives overwrite `actual`, so the value belonging to the first failure
            // is kept aside and put back at the end.
            if (!first) first = failed, firstActual = actual;
        }
        actual = firstActual;
        return first;
    }

    bool Until(const Command& c) {
        UntilGoal goal;
        std::string error, actual;
        ParseUntil(c, goal, error);  // checked when the script was read
        const Expr* failing = nullptr;
        // Leaves the failing comparison and its value behind, so the timeout message describes the
        // last check made.
        auto holds = [&] {
            if (goal.state) return StateReached(*goal.state);
            failing = Failing(goal.condition, actual);
            return failing == nullptr;
        };
        // The goal is checked before the first step and again after the last: "within 3" gives
        // four checks around three frames, and a goal that already holds costs no frame.
        for (long long i = 0;; ++i) {
            if (holds()) return true;
            if (i == goal.within) break;
            if (!Step()) return false;
        }
        Fail() << "until " << Echo(c.rest) << ": not reached within " << goal.within << " frames (";
        if (goal.state) {
            // The blocker is shown too, because the recorded state can already have the wanted
            // name while it does not yet take input.
            const nlohmann::json s = session_.State(false);
            err_ << "state " << s["state"].dump() << ", blocker " << s["blocker"].dump();
        } else {
            err_ << failing->pathText << " is " << Echo(actual);
        }
        err_ << ")\n";
        return false;
    }

    // Tests the state as it stands, without stepping a frame; waiting for a condition is Until's
    // job.
    bool Expect(const Command& c) {
        Condition condition;
        std::string error, actual;
        ParseCondition(c.rest, condition, error);
        const Expr* failing = Failing(condition, actual);
        if (!failing) return true;
        Fail() << "expect " << Echo(c.rest) << ": failed, " << Echo(failing->pathText) << " is "
               << Echo(actual) << "\n";
        return false;
    }

    // A press and a lift at one point through the normal dispatch: down one frame, up the next.
    bool Press(pf::Vec2 at) {
        // The step between down and up lets the game see the pointer held for a frame. A press
        // therefore uses two frames of the limit.
        pf::InputState& input = session_.engine().Get<pf::InputState>();
        input.PointerDown(at.x, at.y);
        if (!Step()) return false;
        input.PointerUp(at.x, at.y);
        return Step();
    }

    bool Click(const Command& c) {
        WidgetPath path;
        std::string error;
        ParseWidgetPath(c.args[0], path, error);
        // Parsing checked only the path's form; whether such a widget exists can be told only now,
        // in the running game.
        const pf::Selectable* widget = ResolveWidget(path, error);
        if (!widget) {
            Fail() << "click " << error << "\n";
            return false;
        }
        if (!widget->gameObject().activeInHierarchy()) {
            Fail() << "click " << Echo(path.text) << ": the widget is not shown\n";
            return false;
        }
        const pf::RectTransform* rect = widget->GetComponent<pf::RectTransform>();
        if (!rect) {
            Fail() << "click " << Echo(path.text) << ": the widget has no rectangle on screen\n";
            return false;
        }
        const pf::Vec2 at = rect->ScreenRect().center();
        // The press goes through the normal dispatch whatever lies on top; say so when it will not reach the
        // widget, since the script's later expectations fail for that reason.
        const pf::Graphic* hit = session_.engine().Get<pf::UIEventSystem>().Raycast(at);
        if (!Within(hit, *widget))
            err_ << script_.source << ":" << line_->line << ": note: click " << Echo(path.text)
                 << ": the press lands on "
                 << (hit ? "'" + hit->gameObject().name() + "'" : std::string("nothing")) << "\n";
        else if (!widget->IsInteractable())
            err_ << script_.source << ":" << line_->line << ": note: click " << Echo(path.text)
                 << ": the widget is not interactable\n";
        return Press(at);
    }

    // Whether the graphic is the widget's own or one of its children's.
    static bool Within(const pf::Graphic* hit, const pf::Selectable& widget) {
        // Climbs from the hit graphic through its parents, so a hit on a button's label counts as
        // the button. A null hit gives false.
        for (const pf::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
            if (t == &widget.transform()) return true;
        return false;
    }

    bool Pick(const Command& c) {
        pf::Vec2 at;
        std::string error;
        if (!FigureOnScreen(session_.engine(), c.args[0], at, error)) {
            Fail() << "pick " << c.args[0] << ": " << error << "\n";
            return false;
        }
        return Press(at);
    }

    // Arguments are converted without checks because ParseScript has refused malformed ones; a
    // command built another way could make std::stoll or std::stof throw.
    bool Do(const Command& c) {
        pf::InputState& input = session_.engine().Get<pf::InputState>();
        if (c.name == "frames") return Frames(std::stoll(c.args[0]));
        // Rounded to the nearest frame: at 60 fps, 0.5 s is 30 frames, 0.01 s is 1 and 0.005 s is
        // none.
        if (c.name == "seconds") return Frames(std::llround(std::stod(c.args[0]) * session_.options().fps));
        if (c.name == "until") return Until(c);
        if (c.name == "expect") return Expect(c);
        if (c.name == "click") return Click(c);
        if (c.name == "pick") return Pick(c);
        if (c.name == "pointer") return Press({std::stof(c.args[0]), std::stof(c.args[1])});
        if (c.name == "stick") {
            const float x = std::stof(c.args[0]), z = std::stof(c.args[1]);
            // Two zeros remove the override instead of holding the axes at zero. No frame is
            // stepped here, so the change meets the game at the next command that steps.
            if (x == 0 && z == 0)
                input.ClearAxisOverride();
            else
                input.SetAxisOverride(x, z);
            return true;
        }
        if (c.name == "key") {
            input.PressKey(*pf::KeyFromName(c.args[0]));
            return true;
        }
        if (c.name == "state") {
            out_ << session_.StateJson() << "\n";
            return true;
        }
        if (c.name == "prefs") {
            out_ << session_.PrefsJson() << "\n";
            return true;
        }
        std::string error;
        // Names not handled above belong to the driver; without a callback they fail here even
        // though the parser accepted them.
        if (!driver_.extra) {
            Fail() << "'" << c.name << "' is not run here\n";
            return false;
        }
        if (!driver_.extra(c, error)) {
            Fail() << error << "\n";
            return false;
        }
        return true;
    }

    Session& session_;
    const Script& script_;
    Driver& driver_;
    std::ostream& out_;
    std::ostream& err_;
    // Points into script_.commands and owns nothing.
    const Command* line_ = nullptr;
};

}  // namespace

// `driver` is taken by value and lives until Run returns, which keeps the runner's reference to it
// valid.
int RunScript(Session& session, const Script& script, Driver driver, std::ostream& out, std::ostream& err) {
    return Runner(session, script, driver, out, err).Run();
}

}  // namespace sim
