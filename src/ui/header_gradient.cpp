// The colours of the list header's vertical gradient.
#include "ui/header_gradient.h"

#include <algorithm>
#include <cmath>

namespace {

// Lowers a colour component, never below 0.
uint8_t Lowered(uint8_t component, int64_t by)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(component - by, 0, 255));
}

}  // namespace

COLORREF HeaderGradientColour(COLORREF start, int32_t step, int32_t line)
{
    const int64_t by = static_cast<int64_t>(step) * std::max(line, 0);
    return RGB(Lowered(GetRValue(start), by), Lowered(GetGValue(start), by), Lowered(GetBValue(start), by));
}

namespace {

// The relative luminance of an sRGB colour, 0 (black) to 1 (white).
double Luminance(COLORREF colour)
{
    const auto linear = [](uint8_t component) {
        const double c = component / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(colour)) + 0.7152 * linear(GetGValue(colour)) + 0.0722 * linear(GetBValue(colour));
}

// The contrast ratio of two luminances, 1 to 21.
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

}  // namespace

COLORREF HeaderTitleColour(COLORREF start, int32_t step, int32_t firstLine, int32_t lastLine)
{
    double leastOnBlack = 21.0;
    double leastOnWhite = 21.0;
    for (int32_t line = firstLine; line <= lastLine; ++line) {
        const double background = Luminance(HeaderGradientColour(start, step, line));
        leastOnBlack = std::min(leastOnBlack, Contrast(background, 0.0));
        leastOnWhite = std::min(leastOnWhite, Contrast(background, 1.0));
    }
    return leastOnWhite > leastOnBlack ? RGB(255, 255, 255) : RGB(0, 0, 0);
}
