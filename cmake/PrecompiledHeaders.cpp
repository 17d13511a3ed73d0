// Compiled by the donor libraries of the precompiled headers (cmake/Quill.cmake)
// only so that each header set is compiled once; it holds nothing.
