// Makes the program's Windows icon file from the icon's PNG files, at build time.
//
//   ico_writer <output.ico> <picture.png>...
//
// The pictures go into the file in the order given.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ico_file.hpp"
#include "output_file.hpp"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "ico_writer: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: ico_writer <output.ico> <picture.png>...");
    std::vector<std::vector<std::uint8_t>> pngs;
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) return fail(std::string("cannot open ") + argv[i]);
        pngs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) return fail(std::string("cannot read ") + argv[i]);
    }
    std::string error;
    const auto ico = icoOf(pngs, error);
    if (!ico) return fail(error);
    if (!writeFileWhole(argv[1], std::string(ico->begin(), ico->end()), error)) return fail(error);
    return 0;
}
