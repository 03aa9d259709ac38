#pragma once
// A mutational fuzzer of the document layer's reader. Inputs are zip
// packages held as parts, so mutations can work on the XML inside them as
// well as on the zip's own bytes and header fields.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fuzzword {

using Rng = std::mt19937_64;

inline std::size_t below(Rng &rng, std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0; }
inline bool chance(Rng &rng, int percent) { return below(rng, 100) < static_cast<std::size_t>(percent); }

struct Part {
    std::string name;
    std::shared_ptr<std::string> data;          // shared with the seed until edited
    std::shared_ptr<const std::string> packed;  // deflated data, kept while data is unchanged
    std::optional<std::uint32_t> crc;           // CRC-32 of the data, likewise
    bool stored = false;                        // no compression
    std::optional<std::uint32_t> claim;         // inflated size the headers claim instead of the real one

    const std::string &bytes() const { return *data; }
    std::string &edit();  // a private copy of the data, dropping the packed form
};

using Package = std::vector<Part>;

Part makePart(std::string name, std::string data);

// A zip and the places of its header fields worth mutating.
struct Zip {
    std::string bytes;
    struct Field {
        std::size_t at;
        int width;  // 2 or 4 bytes, little-endian
    };
    std::vector<Field> fields;
};

// Writes the parts as they are: duplicate names and false sizes included.
Zip buildZip(Package &package);

struct Seed {
    std::string label;
    Package package;
    int weight;  // how often it is picked, relative to the others
};

// The seed corpus, built in code: documents from our own writer, hand-made
// parts of the shapes Word and LibreOffice write, and hostile packages
// (deep, oversized, lying, with two main parts). `scratch` is a folder for
// the writer's files.
std::vector<Seed> buildSeeds(const std::string &scratch);

// Changes `package` (a copy of a seed) with one to four mutations; `others`
// gives material to splice in.
void mutatePackage(Package &package, const std::vector<Seed> &others, Rng &rng);
// Changes the bytes of a built zip, mostly its header fields.
void mutateZip(Zip &zip, Rng &rng);

}  // namespace fuzzword
