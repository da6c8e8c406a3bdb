// Walking every double-byte code of GB2312 and of code page 950, and the GBK code of a
// character, through iconv.
#include "cjk_outline/gb2312_characters.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace cjk_outline {
namespace {

// One iconv conversion descriptor, closed on leaving.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Converts in whole into out; the number of bytes written, or -1 when in does not convert.
    int Convert(const char* in, size_t inBytes, char* out, size_t outBytes)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        char* dst = out;
        size_t left = outBytes;
        if (iconv(cd_, &src, &inBytes, &dst, &left) == static_cast<size_t>(-1) || inBytes != 0) return -1;
        return static_cast<int>(outBytes - left);
    }

private:
    iconv_t cd_;
};

}  // namespace

namespace {

// The characters of the double-byte codes of a code page: lead bytes first..last, trail
// bytes in the given ranges; codes that are no single character are left out.
std::vector<DoubleByteCharacter> DoubleByteCharacters(const char* codePage, int firstLead, int lastLead,
                                                      std::initializer_list<std::pair<int, int>> trails)
{
    std::vector<DoubleByteCharacter> out;
    Converter toUnicode("UTF-32LE", codePage);
    if (!toUnicode.Ok()) return out;
    for (int lead = firstLead; lead <= lastLead; ++lead) {
        for (auto [firstTrail, lastTrail] : trails) {
            for (int trail = firstTrail; trail <= lastTrail; ++trail) {
                const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                std::array<unsigned char, 8> u{};
                if (toUnicode.Convert(in, 2, reinterpret_cast<char*>(u.data()), u.size()) != 4) continue;
                char32_t c = u[0] | u[1] << 8 | u[2] << 16 | static_cast<char32_t>(u[3]) << 24;
                out.push_back({static_cast<uint16_t>(lead << 8 | trail), c});
            }
        }
    }
    return out;
}

}  // namespace

std::vector<DoubleByteCharacter> Gb2312Characters()
{
    return DoubleByteCharacters("GB2312", Gb2312FirstLead, Gb2312LastLead, {{0xA1, 0xFE}});
}

std::vector<DoubleByteCharacter> CodePage950Characters()
{
    std::vector<DoubleByteCharacter> out = DoubleByteCharacters("CP950", 0x81, 0xFE, {{0x40, 0x7E}, {0xA1, 0xFE}});
    // A character with two codes is written as one of them; text never reaches the other.
    std::erase_if(out, [](const DoubleByteCharacter& c) { return CodePage950Code(c.unicode) != c.code; });
    return out;
}

namespace {

// The double-byte code a conversion from Unicode writes a character as, or nothing when it
// writes none (or a single byte).
std::optional<uint16_t> DoubleByteCode(Converter& fromUnicode, char32_t unicode)
{
    if (!fromUnicode.Ok()) return std::nullopt;
    const unsigned char in[4] = {static_cast<unsigned char>(unicode), static_cast<unsigned char>(unicode >> 8),
                                 static_cast<unsigned char>(unicode >> 16), static_cast<unsigned char>(unicode >> 24)};
    std::array<unsigned char, 8> out{};
    if (fromUnicode.Convert(reinterpret_cast<const char*>(in), 4, reinterpret_cast<char*>(out.data()), out.size()) != 2)
        return std::nullopt;
    if (out[0] < 0x81) return std::nullopt;
    return static_cast<uint16_t>(out[0] << 8 | out[1]);
}

}  // namespace

std::optional<uint16_t> CodePage950Code(char32_t unicode)
{
    static thread_local Converter fromUnicode("CP950", "UTF-32LE");
    return DoubleByteCode(fromUnicode, unicode);
}

std::optional<uint16_t> GbkCode(char32_t unicode)
{
    // The name the program's own conversion of the ANSI code page opens.
    static thread_local Converter fromUnicode("CP936", "UTF-32LE");
    return DoubleByteCode(fromUnicode, unicode);
}

}  // namespace cjk_outline
