// The characters of GB2312 and of code page 950 with their codes, and the GBK code of a
// character, through glibc's iconv.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace cjk_outline {

// A character of a double-byte code page: its code and what it is.
struct DoubleByteCharacter {
    uint16_t code = 0;  // lead byte * 256 + trail byte
    char32_t unicode = 0;
};

// The first and last lead byte of GB2312 and of its Chinese characters (Hanzi).
constexpr uint8_t Gb2312FirstLead = 0xA1;
constexpr uint8_t Gb2312LastLead = 0xF7;
constexpr uint8_t Gb2312FirstHanziLead = 0xB0;

// Every code GB2312 defines (0xA1A1..0xF7FE), in ascending order; empty when iconv lacks
// GB2312.
std::vector<DoubleByteCharacter> Gb2312Characters();
// Every double-byte code of code page 950 that a character is written as (the one code the
// conversion from Unicode gives it), in ascending order; empty when iconv lacks the page.
std::vector<DoubleByteCharacter> CodePage950Characters();
// The double-byte code page 950 code of a character, or nothing when the page lacks it (or
// holds it in one byte).
std::optional<uint16_t> CodePage950Code(char32_t unicode);
// The double-byte GBK code (code page 936, the program's ANSI code page, which text for the
// label font is converted to) of a character, or nothing when GBK lacks it (or holds it in
// one byte). GB2312's codes are GBK's own; GBK's further codes hold, among others, the
// traditional forms.
std::optional<uint16_t> GbkCode(char32_t unicode);

}  // namespace cjk_outline
