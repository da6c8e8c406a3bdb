// Writes an ASCII DXF drawing of one cubic SPLINE through a zig-zag of N control points
// (x every millimetre, y alternating between 0 and 10 mm), the large-spline input that
// job_load_once is timed on.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONTROL_POINTS OUT.dxf\n", argv[0]);
        return 2;
    }
    const long n = std::strtol(argv[1], nullptr, 10);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (n < 4 || !out) {
        std::fprintf(stderr, "%s: need at least 4 control points and a writable file\n", argv[0]);
        if (out) std::fclose(out);
        return 2;
    }
    std::fputs("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n", out);
    std::fprintf(out, "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n0\n73\n%ld\n74\n0\n", n);
    for (long i = 0; i < n; ++i) std::fprintf(out, "10\n%ld\n20\n%ld\n30\n0\n", i, i % 2 * 10);
    std::fputs("0\nENDSEC\n0\nEOF\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}
