// Owner of the tests' precompiled headers; never run.
int main() { return 0; }
