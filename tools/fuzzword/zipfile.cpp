// A zip writer that writes what it is told: libzip refuses duplicate names
// and always writes true sizes, and those are exactly the packages to try.

#include "fuzzword.h"

#include <zlib.h>

#include <stdexcept>

namespace fuzzword {

// Gives write access to the text. Changes must be finished before the next buildZip, which caches
// results made from it, so fetch the reference anew for a later change. A false size set in claim
// is kept.
std::string &Part::edit()
{
    // Copies of a part share one string. It is cloned here when another owner exists, so that a
    // mutation does not reach the seed it came from, and a part without data gets an empty string.
    if (!data || data.use_count() > 1)
        data = std::make_shared<std::string>(data ? *data : std::string());
    packed.reset();
    crc.reset();
    return *data;
}

Part makePart(std::string name, std::string data)
{
    Part p;
    p.name = std::move(name);
    p.data = std::make_shared<std::string>(std::move(data));
    return p;
}

namespace {

std::string deflateRaw(const std::string &in)
{
    z_stream s{};
    // Negative window bits select raw deflate without the zlib header and trailer, as zip entries
    // need. Level 1 favours speed over size.
    if (deflateInit2(&s, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    s.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char chunk[1 << 16];
    int rc = Z_OK;
    // With Z_FINISH, deflate returns Z_OK as long as output is left, so the loop empties the chunk
    // until the stream ends or fails.
    while (rc == Z_OK) {
        s.next_out = reinterpret_cast<Bytef *>(chunk);
        s.avail_out = sizeof chunk;
        rc = deflate(&s, Z_FINISH);
        out.append(chunk, sizeof chunk - s.avail_out);
    }
    // The state is released before the result is tested, so the throw below does not leak it.
    deflateEnd(&s);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

struct Writer {
    Zip zip;
    void u16(std::uint32_t v, bool field = false)
    {
        // The position is noted before the bytes are added, so it is that of the field's first
        // byte. mutateZip overwrites the fields marked this way.
        if (field)
            zip.fields.push_back({zip.bytes.size(), 2});
        zip.bytes += static_cast<char>(v & 0xFF);
        zip.bytes += static_cast<char>((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v, bool field = false)
    {
        if (field)
            zip.fields.push_back({zip.bytes.size(), 4});
        for (int k = 0; k < 4; ++k)
            zip.bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
    }
};

}  // namespace

// The package is not const because compressed data and checksums are stored back into its parts,
// to be reused until edit() clears them.
Zip buildZip(Package &package)
{
    struct Entry {
        std::uint32_t crc, csize, usize, offset, method;
    };
    std::vector<Entry> entries;
    Writer w;
    for (Part &p : package) {
        if (!p.stored && !p.packed)
            p.packed = std::make_shared<const std::string>(deflateRaw(p.bytes()));
        const std::string &body = p.stored ? p.bytes() : *p.packed;
        // The checksum covers the uncompressed text for both methods.
        if (!p.crc)
            p.crc = static_cast<std::uint32_t>(
                crc32_z(0, reinterpret_cast<const Bytef *>(p.bytes().data()), p.bytes().size()));
        Entry e;
        e.crc = *p.crc;
        e.csize = static_cast<std::uint32_t>(body.size());
        e.usize = p.claim.value_or(static_cast<std::uint32_t>(p.bytes().size()));
        // Taken before the local header is written, because the directory has to point at the
        // header's first byte.
        e.offset = static_cast<std::uint32_t>(w.zip.bytes.size());
        e.method = p.stored ? 0 : 8;
        w.u32(0x04034b50);
        w.u16(20);
        w.u16(0x0800);  // names in UTF-8
        w.u16(e.method, true);
        w.u16(0);
        w.u16(0x21);
        w.u32(e.crc, true);
        w.u32(e.csize, true);
        w.u32(e.usize, true);
        w.u16(static_cast<std::uint32_t>(p.name.size()), true);
        w.u16(0);
        w.zip.bytes += p.name;
        w.zip.bytes += body;
        entries.push_back(e);
    }
    const std::size_t cdStart = w.zip.bytes.size();
    // Entries and parts are matched by index. The directory repeats the header values as fields of
    // their own, so mutateZip can make the two disagree.
    for (std::size_t i = 0; i < package.size(); ++i) {
        const Entry &e = entries[i];
        w.u32(0x02014b50);
        w.u16(20);
        w.u16(20);
        w.u16(0x0800);
        w.u16(e.method, true);
        w.u16(0);
        w.u16(0x21);
        w.u32(e.crc, true);
        w.u32(e.csize, true);
        w.u32(e.usize, true);
        w.u16(static_cast<std::uint32_t>(package[i].name.size()), true);
        w.u16(0, true);
        w.u16(0);
        w.u16(0);
        w.u16(0);
        w.u32(0);
        w.u32(e.offset, true);
        w.zip.bytes += package[i].name;
    }
    const std::size_t cdSize = w.zip.bytes.size() - cdStart;
    w.u32(0x06054b50);
    w.u16(0);
    w.u16(0);
    // The format wants the entry count twice, for this disk and in total.
    w.u16(static_cast<std::uint32_t>(package.size()), true);
    w.u16(static_cast<std::uint32_t>(package.size()), true);
    w.u32(static_cast<std::uint32_t>(cdSize), true);
    w.u32(static_cast<std::uint32_t>(cdStart), true);
    w.u16(0);
    // A member is not moved implicitly on return, so the move saves copying the whole archive.
    return std::move(w.zip);
}

}  // namespace fuzzword
