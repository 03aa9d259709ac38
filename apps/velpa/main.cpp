// Velpa: the print helper. It takes one print job on its command line.
int main() { return 0; }
