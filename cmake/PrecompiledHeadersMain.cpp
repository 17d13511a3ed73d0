// The donor program of the tests' and the benches' precompiled headers:
// compiled only so that the header set is compiled once; it does nothing.
int main() { return 0; }
