// Compiles the benchmark programs' precompiled header.
