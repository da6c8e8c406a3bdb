// The HPGL tokenizer: commands and their normalised text from whole data and from pieces.
#include "hpgl/hpgl_analyzer.h"

#include "support/comma_locale.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Commands = std::vector<std::pair<int, std::string>>;

// Every command of text, read whole.
Commands ReadAll(const std::string& text)
{
    // The analyzer is walked with GetFirstCode and then GetNextCode until HPGL_END_OF_DATA comes
    // back. Each call refills command with the normalised text of one command.
    HpglAnalyzer analyzer{CStringA(text)};
    Commands out;
    CStringA command;
    // -1 makes it plain when no call has set labelLength.
    int labelLength = -1;
    for (int code = analyzer.GetFirstCode(command, labelLength); code != HPGL_END_OF_DATA;
         code = analyzer.GetNextCode(command, labelLength))
        out.emplace_back(code, command.str());
    return out;
}

TEST(HpglAnalyzer, NormalisesEveryCommandOfTheTable)
{
    // Each case pairs an input with the exact codes and normalised texts the tokenizer must
    // produce, in order. An empty expectation means no command is found.
    struct Case {
        const char* name;
        std::string input;
        Commands expected;
    } cases[] = {
        {"lower case", "pd100,200;", {{HPGL_PD, "PD100,200;"}}},
        {"no pairs", "PU;", {{HPGL_PU, "PU;"}}},
        {"odd coordinate dropped", "PD10,20,30;", {{HPGL_PD, "PD10,20;"}}},
        {"final pair cut off by the end", "PU1,1;PD10,20", {{HPGL_PU, "PU1,1;"}, {HPGL_PD, "PD;"}}},
        {"lone D and U", "D5,5;U5,5;d-1,.5;", {{HPGL_PD, "PD5,5;"}, {HPGL_PU, "PU5,5;"}, {HPGL_PD, "PD-1,.5;"}}},
        {"blanks and commas", "PD 10 ,\r\n 20 , 30\t40;PA,1,2;", {{HPGL_PD, "PD10,20,30,40;"}, {HPGL_PA, "PA1,2;"}}},
        {"sign starts the next number", "PR10,20-30,-40;", {{HPGL_PR, "PR10,20,-30,-40;"}}},
        {"no separator between commands", "PU0,0PD10,10;", {{HPGL_PU, "PU0,0;"}, {HPGL_PD, "PD10,10;"}}},
        {"malformed number abandons the pairs", "PA1.5.2,3;PD7,8;", {{HPGL_PA, "PA;"}, {HPGL_PD, "PD7,8;"}}},
        {"pairs before a fault are kept", "PD1,2,3-4;", {{HPGL_PD, "PD1,2;"}}},
        {"SI without numbers is dropped", "SI;PU1,2;", {{HPGL_PU, "PU1,2;"}}},
        {"SI, DI and CP", "SI0.2,.3;DI0,1;CP1,-1;", {{HPGL_SI, "SI0.2,.3;"}, {HPGL_DI, "DI0,1;"}, {HPGL_CP, "CP1,-1;"}}},
        {"one number is not a pair", "DI1;SL.5;PW0.35,2;", {{HPGL_SL, "SL.5;"}, {HPGL_PW, "PW0.35;"}}},
        {"chord tolerance not kept", "AA100,100,90,5;AR-5,5,-45;", {{HPGL_AA, "AA100,100,90;"}, {HPGL_AR, "AR-5,5,-45;"}}},
        {"arc with too few numbers", "AA1,2;IN;", {{HPGL_IN, "IN;"}}},
        {"circle", "CI40;CI40,5;CI;CI40.5.;CI 7 , 2.5 ;", {{HPGL_CI, "CI40;"}, {HPGL_CI, "CI40,5;"}, {HPGL_CI, "CI7,2.5;"}}},
        {"pens, line types, pattern", "SP2;SP;LT;LT-1,2;PI7;", {{HPGL_SP, "SP2;"}, {HPGL_SP, "SP;"}, {HPGL_LT, "LT;"}, {HPGL_LT, "LT-1,2;"}, {HPGL_PI, "PI7;"}}},
        {"commands without parameters", "IN;PG;DF;", {{HPGL_IN, "IN;"}, {HPGL_PG, "PG;"}, {HPGL_DF, "DF;"}}},
        {"unknown commands and escapes skipped", "\x1b.N;19:VS10;BP;XX;IN;", {{HPGL_IN, "IN;"}}},
        {"label", "LBABC\x03PU;", {{HPGL_LB, "LBABC\x03"}, {HPGL_PU, "PU;"}}},
        {"label cut off by the end", "LBAB", {{HPGL_LB, std::string("LBAB\x03")}}},
        {"new terminator", "DT*;LBAB*CD*DT;LBx\x03", {{HPGL_DT, "DT*;"}, {HPGL_LB, "LBAB*"}, {HPGL_DT, "DT;"}, {HPGL_LB, "LBx\x03"}}},
        {"terminator cut off", "PU;DT*", {{HPGL_PU, "PU;"}}},
        {"unsigned integer cut off", "SP2", {{HPGL_SP, "SP2;"}}},
        {"empty data", "", {}},
        {"single byte", "P", {}},
    };
    // The case name is streamed with the check, so a failure names its row.
    for (const Case& c : cases) EXPECT_EQ(ReadAll(c.input), c.expected) << c.name;
}

TEST(HpglAnalyzer, LabelLengthAndEveryTerminatorByte)
{
    HpglAnalyzer analyzer{CStringA("LBABC\x03")};
    CStringA command;
    int labelLength = -1;
    ASSERT_EQ(analyzer.GetFirstCode(command, labelLength), HPGL_LB);
    // For "LBABC\x03" the length is 4: the three characters plus the terminator.
    EXPECT_EQ(labelLength, 4);

    // Every byte from 1 to 255 is tried as the terminator that DT sets. Byte 0 is left out because
    // the loop starts at 1.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == ';') continue;  // "DT;" restores ETX
        // byte ^ 1 always differs from byte, so the body never contains the terminator.
        std::string body(2, char(byte ^ 1));
        // For '*' (0x2A) the body is "++" and the text is "DT*;LB++*++*". The label ends at the
        // first '*', and the trailing "++*" must produce no command.
        std::string text = std::string("DT") + char(byte) + ";LB" + body + char(byte) + body + char(byte);
        Commands got = ReadAll(text);
        ASSERT_EQ(got.size(), 2u) << byte;
        EXPECT_EQ(got[1].second, "LB" + body + char(byte)) << byte;
    }
}

TEST(HpglAnalyzer, ReadsParametersBackOutOfTheCommandText)
{
    CArray<float, float> values;
    // GetFloatPair returns 0 when it finds no numbers and 1 otherwise. values receives the numbers
    // in the order they appear in the text.
    EXPECT_EQ(HpglAnalyzer::GetFloatPair(CStringA("PU;"), values), 0);
    EXPECT_EQ(values.GetSize(), 0);
    EXPECT_EQ(HpglAnalyzer::GetFloatPair(CStringA("PD1.5,-2,3,.25;"), values), 1);
    ASSERT_EQ(values.GetSize(), 4);
    EXPECT_FLOAT_EQ(values[0], 1.5f);
    EXPECT_FLOAT_EQ(values[1], -2.0f);
    EXPECT_FLOAT_EQ(values[3], 0.25f);
    // A number without its partner is not handed on.
    values.RemoveAll();
    // "PD1,2,3;" gives 1 and 2 only.
    HpglAnalyzer::GetFloatPair(CStringA("PD1,2,3;"), values);
    EXPECT_EQ(values.GetSize(), 2);

    values.RemoveAll();
    // GetFloatParam returns how many numbers it read, which is 3 for this AA. Unlike GetFloatPair,
    // it keeps an odd trailing number.
    EXPECT_EQ(HpglAnalyzer::GetFloatParam(CStringA("AA100,100,90;"), values), 3);
    EXPECT_FLOAT_EQ(values[2], 90.0f);
    EXPECT_EQ(HpglAnalyzer::GetFloatParam(CStringA("LT;"), values), 0);

    float a = 0, b = 0;
    // GetLastPair returns 1 and gives the final pair of the text, here 3 and 4. With a single
    // number or none it returns 0.
    EXPECT_EQ(HpglAnalyzer::GetLastPair(CStringA("PU1,2,3,4;"), a, b), 1);
    EXPECT_FLOAT_EQ(a, 3.0f);
    EXPECT_FLOAT_EQ(b, 4.0f);
    EXPECT_EQ(HpglAnalyzer::GetLastPair(CStringA("SI0.2,0.3;"), a, b), 1);
    EXPECT_FLOAT_EQ(a, 0.2f);
    EXPECT_FLOAT_EQ(b, 0.3f);
    EXPECT_EQ(HpglAnalyzer::GetLastPair(CStringA("SL5;"), a, b), 0);
    EXPECT_EQ(HpglAnalyzer::GetLastPair(CStringA("PU;"), a, b), 0);

    // Numbers too large for a float become infinities instead of overflowing.
    values.RemoveAll();
    // The first number is sixty 9s.
    HpglAnalyzer::GetFloatPair(CStringA("PD" + std::string(60, '9') + ",1;"), values);
    EXPECT_TRUE(std::isinf(values[0]));
}

TEST(HpglAnalyzer, ReadsPointDecimalsWhateverTheProcessLocale)
{
    // For this scope the process locale uses a comma as its decimal separator. The parser must
    // still read '.' as the decimal point.
    corvane_test::ScopedCommaDecimalLocale comma;
    ASSERT_TRUE(comma.Active()) << "no comma-decimal locale can be made here (the locales package gives localedef)";
    CArray<float, float> values;
    EXPECT_EQ(HpglAnalyzer::GetFloatPair(CStringA("PD1.5,-2.25;"), values), 1);
    ASSERT_EQ(values.GetSize(), 2);
    EXPECT_FLOAT_EQ(values[0], 1.5f);
    EXPECT_FLOAT_EQ(values[1], -2.25f);
}

TEST(HpglAnalyzer, LoadsFilesAndRefusesWhatIsNoFile)
{
    // The file name holds a space and non-ASCII characters, so the UTF-8 path must reach the file
    // system intact.
    std::string path = corvane_test::ScratchDir() + "job 任务.plt";
    ASSERT_TRUE(corvane_test::WriteFile(path, "IN;PU0,0;PD10,10;"));
    HpglAnalyzer analyzer;
    ASSERT_EQ(analyzer.LoadHpglFile(CString::FromUtf8(path)), HpglAnalyzer::kLoadOk);
    // 17 is the byte length of "IN;PU0,0;PD10,10;".
    EXPECT_EQ(analyzer.GetLength(), 17);
    CStringA command;
    int labelLength = 0;
    EXPECT_EQ(analyzer.GetFirstCode(command, labelLength), HPGL_IN);

    // Copies are deep: each reads its own buffer, and destroying one leaves the other whole.
    auto* copy = new HpglAnalyzer(analyzer);
    HpglAnalyzer assigned;
    assigned = *copy;
    EXPECT_NE(copy->GetData(), analyzer.GetData());
    delete copy;
    EXPECT_EQ(assigned.GetFirstCode(command, labelLength), HPGL_IN);
    EXPECT_EQ(assigned.GetNextCode(command, labelLength), HPGL_PU);

    // A loaded file's buffer follows the same rules as any other: it grows on append and
    // shrinks to 512 bytes at least.
    EXPECT_EQ(analyzer.GetCapacity(), 18);
    // AppendData returns 1 on success, and the length becomes 17 + 3 = 20.
    ASSERT_EQ(analyzer.AppendData(reinterpret_cast<const unsigned char*>("PU;"), 3), 1);
    EXPECT_EQ(analyzer.GetLength(), 20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(analyzer.GetData()), 20), "IN;PU0,0;PD10,10;PU;");
    // FreeUnusedMem returns 1. Shrinking this buffer leaves exactly 512 bytes, the minimum stated
    // above.
    EXPECT_EQ(analyzer.FreeUnusedMem(), 1);
    EXPECT_EQ(analyzer.GetCapacity(), 512);
    // A fresh load has a capacity of 18, below 512, so shrinking leaves it as it is and the data
    // still reads.
    HpglAnalyzer shrunk;
    ASSERT_EQ(shrunk.LoadHpglFile(CString::FromUtf8(path)), HpglAnalyzer::kLoadOk);
    EXPECT_EQ(shrunk.FreeUnusedMem(), 1);
    EXPECT_EQ(shrunk.GetCapacity(), 18);  // below 512 bytes: kept
    EXPECT_EQ(shrunk.GetFirstCode(command, labelLength), HPGL_IN);

    // A failed load empties the analyzer: the length becomes 0 and no commands are found.
    EXPECT_EQ(analyzer.LoadHpglFile(CString::FromUtf8(corvane_test::ScratchDir() + "missing.plt")), HpglAnalyzer::kLoadFailed);
    EXPECT_EQ(analyzer.GetLength(), 0);
    EXPECT_EQ(analyzer.GetFirstCode(command, labelLength), HPGL_END_OF_DATA);
    // A directory and a null path are refused as well.
    EXPECT_EQ(analyzer.LoadHpglFile(CString::FromUtf8(corvane_test::ScratchDir())), HpglAnalyzer::kLoadFailed);
    EXPECT_EQ(analyzer.LoadHpglFile(nullptr), HpglAnalyzer::kLoadFailed);
}

TEST(HpglAnalyzer, RefusesFilesOf2GiBAndMore)
{
    // A sparse file: its length is 2 GiB but it takes no disk space.
    std::string path = corvane_test::ScratchDir() + "huge.plt";
    ASSERT_TRUE(corvane_test::WriteFile(path, "IN;"));
    // truncate sets the length to exactly 2^31 bytes, one more than the largest int32.
    ASSERT_EQ(truncate(path.c_str(), int64_t{1} << 31), 0);
    // The analyzer starts with "PU;" to show that a refused load drops the old data.
    HpglAnalyzer analyzer{CStringA("PU;")};
    EXPECT_EQ(analyzer.LoadHpglFile(CString::FromUtf8(path)), HpglAnalyzer::kLoadFailed);
    EXPECT_EQ(analyzer.GetLength(), 0);

    // Appending past the limit is refused the same way, and the data is kept.
    HpglAnalyzer appended;
    const unsigned char byte = 'x';
    ASSERT_EQ(appended.AppendData(&byte, 1), 1);
    // The 1 byte already held plus 2147483647 passes the int32 range, so the append returns 0 and
    // the length stays at 1.
    EXPECT_EQ(appended.AppendData(&byte, 2147483647), 0);
    EXPECT_EQ(appended.GetLength(), 1);
}

TEST(HpglAnalyzer, BuffersGrowGeometricallyAndShrinkOnRequest)
{
    HpglAnalyzer analyzer;
    std::string piece(100, 'x');
    int reallocations = 0;
    int32_t capacity = 0;
    // 10000 appends of 100 bytes each reach 1,000,000 bytes. Fewer than 20 capacity changes means
    // growth by a factor, not by a fixed step; doubling from 100, for example, takes 14 changes.
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(analyzer.AppendData(reinterpret_cast<const unsigned char*>(piece.data()), 100), 1);
        if (analyzer.GetCapacity() != capacity) ++reallocations;
        capacity = analyzer.GetCapacity();
    }
    EXPECT_EQ(analyzer.GetLength(), 1000000);
    EXPECT_LT(reallocations, 20);

    // "PU;" plus 100 bytes is 103. Shrinking keeps the 512-byte floor.
    HpglAnalyzer small{CStringA("PU;")};
    small.AppendData(reinterpret_cast<const unsigned char*>(piece.data()), 100);
    EXPECT_EQ(small.FreeUnusedMem(), 1);
    EXPECT_EQ(small.GetCapacity(), 512);
    EXPECT_EQ(small.GetLength(), 103);

    // An attached buffer is read in place and never freed or changed by the analyzer.
    unsigned char mine[] = {'P', 'U', '1', ',', '2', ';'};
    HpglAnalyzer attached;
    // AttachData reads the caller's array in place: GetData returns the same address.
    attached.AttachData(mine, 6);
    EXPECT_EQ(attached.GetData(), mine);
    CStringA command;
    int labelLength = 0;
    EXPECT_EQ(attached.GetFirstCode(command, labelLength), HPGL_PU);
    EXPECT_EQ(command.str(), "PU1,2;");
    // An append moves the data into a buffer of the analyzer's own, so the attached array is left
    // untouched.
    attached.AppendData(reinterpret_cast<const unsigned char*>("PD;"), 3);
    EXPECT_NE(attached.GetData(), mine);
    // DetchData leaves the length at 0, and the caller's array still begins with 'P'.
    attached.DetchData();
    EXPECT_EQ(attached.GetLength(), 0);
    EXPECT_EQ(mine[0], 'P');
}

// Exposes the tail compaction that the streamed explainer does after each piece.
class PieceReader : public HpglAnalyzer {
public:
    // Feeds one piece and returns the complete commands it finished.
    Commands Feed(const std::string& piece, bool capture = false)
    {
        // The piece is added behind whatever the previous Feed held back.
        AppendData(reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size()));
        Commands out;
        CStringA command;
        int labelLength = 0;
        // The ForCOM variants give way at a command the buffer end may have cut off. capture
        // chooses the variants that also report the byte-run markers.
        int code = capture ? GetFirstCodeForCOMCap(command, labelLength) : GetFirstCodeForCOM(command, labelLength);
        // Every result except kParseIncomplete records the command just read. The cut-off tail
        // stops the loop.
        while (GetLastParseResult() != kParseIncomplete) {
            out.emplace_back(code, command.str());
            code = capture ? GetNextCodeForCOMCap(command, labelLength) : GetNextCodeForCOM(command, labelLength);
        }
        // MoveTailToFront keeps only the unread tail, which the next Feed continues; GetLength
        // then shows how much was held back.
        MoveTailToFront();
        return out;
    }
};

TEST(HpglAnalyzer, PiecesHoldBackWhatTheirEndCutOff)
{
    PieceReader reader;
    EXPECT_EQ(reader.Feed("IN;S"), (Commands{{HPGL_IN, "IN;"}}));
    EXPECT_EQ(reader.GetLength(), 1);  // the "S" may begin a mnemonic
    EXPECT_EQ(reader.Feed("P2"), Commands{});
    // "SP2" is complete only once ";" arrives, because more digits could still follow.
    EXPECT_EQ(reader.Feed(";LBab"), (Commands{{HPGL_SP, "SP2;"}}));
    EXPECT_EQ(reader.Feed("c"), Commands{});
    // The label ends at ETX. The trailing "D" waits, because numbers may still follow it.
    EXPECT_EQ(reader.Feed("\x03PU;D"), (Commands{{HPGL_LB, "LBabc\x03"}, {HPGL_PU, "PU;"}}));
    EXPECT_EQ(reader.Feed("5,5;PI3;"), (Commands{{HPGL_PD, "PD5,5;"}, {HPGL_PI, "PI3;"}}));
    EXPECT_EQ(reader.GetLength(), 0);

    // The complete pairs of a long run are handed on at once; the run goes on in the next piece.
    EXPECT_EQ(reader.Feed("PD1,2,3,"), (Commands{{HPGL_PD, "PD1,2;"}}));
    EXPECT_EQ(reader.Feed("4,5"), (Commands{{HPGL_PD, "PD3,4;"}}));
    EXPECT_EQ(reader.Feed(",6;SP1;"), (Commands{{HPGL_PD, "PD5,6;"}, {HPGL_SP, "SP1;"}}));
}

TEST(HpglAnalyzer, CaptureInputMarksFilesByByteRuns)
{
    PieceReader reader;
    std::string start(8, '\x01');
    std::string end(10, '\x00');
    // Three 0x01 bytes are too few to be a start marker, so the text after them, "pd1,1;"
    // included, yields nothing.
    EXPECT_EQ(reader.Feed(std::string("\x01\x01\x01", 3) + "pd1,1;", true), Commands{});
    // Eight 0x01 bytes are reported as HPGL_RUN_OF_01 with the text ";". The lone D comes out as
    // "PD;".
    EXPECT_EQ(reader.Feed(start + std::string("PD1,1;D2,2;DX;D;PI3;\x00\x00;", 23), true),
              (Commands{{HPGL_RUN_OF_01, ";"}, {HPGL_PD, "PD1,1;"}, {HPGL_PD, "PD2,2;"}, {HPGL_PD, "PD;"}}));
    // The end marker arrives in two pieces of five zero bytes. It is reported once, when the
    // second piece completes it.
    EXPECT_EQ(reader.Feed(end.substr(0, 5), true), Commands{});
    EXPECT_EQ(reader.Feed(end.substr(5), true), (Commands{{HPGL_RUN_OF_00, ";"}}));
    // A marker whose first byte alone ends a piece is still found.
    EXPECT_EQ(reader.Feed(start.substr(0, 1), true), Commands{});
    EXPECT_EQ(reader.Feed(start.substr(1) + "PU;", true), (Commands{{HPGL_RUN_OF_01, ";"}, {HPGL_PU, "PU;"}}));
    EXPECT_EQ(reader.Feed("PD;" + end.substr(0, 1), true), (Commands{{HPGL_PD, "PD;"}}));
    EXPECT_EQ(reader.Feed(end.substr(1), true), (Commands{{HPGL_RUN_OF_00, ";"}}));
}

TEST(HpglAnalyzer, HostileDataEndsQuicklyAndSafely)
{
    // Binary garbage, read whole and in pieces.
    std::string garbage;
    // A linear congruential generator with a fixed seed gives the same 2,000,000 bytes on every
    // run. Each byte is the top byte of the state.
    uint32_t seed = 12345;
    for (int i = 0; i < 2000000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        garbage += static_cast<char>(seed >> 24);
    }
    // Random bytes still contain some commands. What matters is that reading ends.
    EXPECT_GT(ReadAll(garbage).size(), 0u);
    PieceReader pieces;
    // The same bytes are fed again in 4096-byte pieces.
    for (size_t at = 0; at < garbage.size(); at += 4096) pieces.Feed(garbage.substr(at, 4096));

    // Ten megabytes without a single ";": one run of pairs, a label without terminator and
    // a number without end, each arriving in pieces.
    std::string pairs = "PD";
    while (pairs.size() < 10000000) pairs += "1234,5678,";
    std::string label = "LB" + std::string(10000000, 'A');
    std::string digits = "SP" + std::string(10000000, '7');
    for (const std::string* text : {&pairs, &label, &digits}) {
        EXPECT_GE(ReadAll(*text).size(), 1u);
        PieceReader reader;
        size_t commands = 0;
        // Each text is fed in 4096-byte pieces, and the commands handed out are counted.
        for (size_t at = 0; at < text->size(); at += 4096) commands += reader.Feed(text->substr(at, 4096)).size();
        if (text == &label) {
            // A label is kept whole until its terminator comes, but searched only once.
            EXPECT_EQ(reader.GetLength(), static_cast<int32_t>(label.size()));
        } else {
            // The held-back data stays under 64 KiB plus one piece plus two bytes. An endless run
            // of pairs or an endless number therefore never builds up the whole input.
            EXPECT_LT(reader.GetLength(), 64 * 1024 + 4096 + 2) << text->substr(0, 2);
        }
        if (text == &pairs) {
            // The run of pairs is handed out piece by piece, so it yields many commands.
            EXPECT_GT(commands, 1000u);
        }
    }
}

}  // namespace
