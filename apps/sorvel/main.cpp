// Sorvel: the web registration server.
int main() { return 0; }
