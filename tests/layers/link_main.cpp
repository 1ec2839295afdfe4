// Linked with every object of one layer's library and only the layers below it: a call that reaches up a
// layer leaves a symbol undefined and fails the build. Never run.
int main() {
    return 0;
}
