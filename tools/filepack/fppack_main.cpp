// fppack_main.cpp: the packer of file packages.
//
//     fppack -o OUTPUT [-s SCRIPT]... DIRECTORY
//
// writes to OUTPUT the package (PackageFormat.h, PackageWriter.h) of everything below
// DIRECTORY, with each SCRIPT as a post-unpack script run in the given order. Exits 0 on
// success, 1 with a message on standard error otherwise (OUTPUT is then left as it was),
// 2 after a usage error.
#include "tools/filepack/PackageWriter.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    filepack::PackageWriter writer;
    std::string output;
    try {
        int c;
        bool usable = true;
        opterr = 0;
        while (usable && (c = ::getopt(argc, argv, "o:s:")) != -1) {
            if (c == 'o')
                output = optarg;
            else if (c == 's')
                writer.addScript(optarg);
            else
                usable = false;
        }
        if (!usable || output.empty() || optind != argc - 1) {
            std::fprintf(stderr, "usage: fppack -o OUTPUT [-s SCRIPT]... DIRECTORY\n");
            return 2;
        }
        writer.write(argv[optind], output);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fppack: %s\n", error.what());
        return 1;
    }
    return 0;
}
