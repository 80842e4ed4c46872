// Writes the sample pictures into the folder given on the command line.
#include "samples/SamplePictures.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s carpeta\n", argv[0]);
        return 2;
    }
    for (const samples::Sample& sample : samples::AllSamples()) {
        const std::string path = std::string(argv[1]) + "/" + sample.name + ".bmp";
        const std::vector<std::uint8_t> bytes = samples::EncodeBmp8(sample.picture);
        // Binary mode keeps Windows from expanding bytes that happen to equal a line feed.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushing forces buffered bytes out, so a failed open or write shows up here. The run
        // stops at the first failure; pictures already written remain.
        if (!out.flush()) {
            std::fprintf(stderr, "No se pudo escribir %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
