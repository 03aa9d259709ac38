// Built with every object of core and nothing but core's own link line: if
// any part of core reached for a box or a window, this program would not
// link. Running it has nothing to check.
int main() { return 0; }
