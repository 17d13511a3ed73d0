// The donor program of the tests' precompiled headers (tests/CMakeLists.txt):
// compiled only so that the header set is compiled once; it does nothing.
int main() { return 0; }
