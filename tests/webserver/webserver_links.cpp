// Built with every object of the request handling and nothing but its own
// link line (core, the HTTP layer, no Widgets): if a route reached for a box
// or a window, this program would not link. Running it has nothing to check.
int main() { return 0; }
