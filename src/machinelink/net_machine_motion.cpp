// NET_Machine: its motion source: the machine parameters of "PQCN" and the settings block that
// go to the interpolator, the start and resume of a job, and the motion text pump.
#include "machinelink/net_machine.h"
#include "platform/byte_order.h"
#include "plotmodel/plot_shape_cut_list.h"
#include "plotmodel/point_group.h"

#include <algorithm>
#include <cstring>

namespace {

// "PQCN": three speed sets of 11 floats from byte 4, then (firmware 4 on) the depth block and
// the machine kind, then (firmware 11 on, 174 bytes) the four calibration values.
constexpr int kParamsBytesEarly = 136;
// With the depth block from byte 136 in place, the datagram must reach byte 156, the machine kind:
// the 20 bytes that ReadDepthBlock reads fill 136 to 155, so 157 bytes are needed.
constexpr int kParamsBytes = 157;
// Four calibration floats from byte 158 end at byte 173, hence 158 + 4 * 4 = 174.
constexpr int kParamsCalibrationBytes = 174;
constexpr int kSpeedSetFloats = 11;
constexpr int kDepthBlockOffset = 136;
constexpr int kMachineKindOffset = 156;
constexpr int kCalibrationOffset = 158;
constexpr int kDepthBlockFirmware = 4;
constexpr int kCalibrationFirmware = 11;

// Settings block offsets of the motion source's values (firmware 3 on).
constexpr int kLevelIndicesOffset = 113;
// The magnet block of 14 little-endian words fills bytes 116 to 143, so the offsets block follows
// at 144, and its 7 floats end at 171.
constexpr int kMagnetOffset = 116;
constexpr int kOffsetsOffset = 144;
constexpr int kSpeedIndicesOffset = 175;
// Bytes of the magnet and offsets blocks that the settings block and the commands carry.
constexpr int kCarriedBlockBytes = 28;

// Firmware from which a resume re-approaches the break point.
constexpr int kReapproachFirmware = 5;

// The 11 values of a speed set, in the order the machine sends them.
double* SpeedSetValue(SpeedConfig& c, int i)
{
    // The table is built on each call; i must lie in 0 to 10. Entry i is the float at byte 4 + 4 *
    // (11k + i) of speed set k.
    double* const values[kSpeedSetFloats] = {&c.xAccLine, &c.yAccLine, &c.xVecMax,      &c.yVecMax,
                                             &c.xVecInit, &c.yVecInit, &c.J,            &c.xAccCrv,
                                             &c.yAccCrv,  &c.xAccCrvJiWan, &c.yAccCrvJiWan};
    return values[i];
}

}  // namespace

const PlotShapeCutList* NET_Machine::PrintList() const { return motionSource.interpolator.firstList; }

PlotShapeCutList* NET_Machine::CutList() const { return motionSource.interpolator.secondList; }

// The job state goes to idle first; then the task data are cleared and the interpolator's lists
// are released.
void NET_Machine::EndJob()
{
    jobState = kJobIdle;
    task.ClearData();
    motionSource.interpolator.ReleaseLists();
}

// ValidLevelIndex is applied again on read, although LoadMotionSettings already stores a checked
// index.
int NET_Machine::CuttingLevelIndex() const { return ValidLevelIndex(motionSource.interpolator.cuttingLevelIndex); }

int NET_Machine::JetLevelIndex() const { return ValidLevelIndex(motionSource.interpolator.jetLevelIndex); }

uint32_t& NET_Machine::JobStartReference() { return motionSource.jobStartReference; }

int64_t NET_Machine::TotalPulses() { return motionSource.GetTotalPulseNum(); }

// The offsets block holds the 7 floats that LoadMotionSettings reads, so word ranges from 0 to 6.
float NET_Machine::OffsetsFloat(int word) const { return motionSource.interpolator.offsetsBlock.toolOffsets[word]; }

// Only words 1 and 2 are written; word 0 and words 3 to 6 keep their values.
void NET_Machine::SetOffsetsFloats(float first, float second)
{
    motionSource.interpolator.offsetsBlock.toolOffsets[1] = first;
    motionSource.interpolator.offsetsBlock.toolOffsets[2] = second;
}

// The signed values are stored as their 16-bit patterns: -1 becomes 65535.
void NET_Machine::SetDepthValues(int16_t a, int16_t b)
{
    motionSource.interpolator.depthParams.depthValueA = static_cast<uint16_t>(a);
    motionSource.interpolator.depthParams.depthValueB = static_cast<uint16_t>(b);
}

void NET_Machine::SetMagnetWord(int index, int16_t value) { motionSource.interpolator.magnetBlock[index] = value; }

// The block must hold at least 176 bytes, since byte 175 is read. Each index byte carries two
// 2-bit fields, the low pair first. A level byte of 0x0D, for example, gives jet 1 and cutting 3,
// and both go through ValidLevelIndex. The speed indices are stored raw, from 0 to 3.
void NET_Machine::LoadMotionSettings(const uint8_t* block)
{
    P_Interpolate1& ip = motionSource.interpolator;
    const uint8_t levels = block[kLevelIndicesOffset];
    ip.jetLevelIndex = ValidLevelIndex(levels & 3);
    ip.cuttingLevelIndex = ValidLevelIndex((levels >> 2) & 3);
    for (int w = 0; w < kCarriedBlockBytes / 2; ++w) {
        ip.magnetBlock[w] = static_cast<int16_t>(LoadLE16(block + kMagnetOffset + 2 * w));
    }
    for (int w = 0; w < kCarriedBlockBytes / 4; ++w) {
        ip.offsetsBlock.toolOffsets[w] = LoadLEFloat(block + kOffsetsOffset + 4 * w);
    }
    const uint8_t speeds = block[kSpeedIndicesOffset];
    ip.firstSpeedIndex = speeds & 3;
    ip.secondSpeedIndex = (speeds >> 2) & 3;
}

void NET_Machine::ProcMachineParams(const uint8_t* datagram, int length)
{
    // Set before the length check, so a short datagram also counts as received and ends the
    // parameter poll in ProTimeout.
    paramsReceived = 1;
    const ReceivedFields in(datagram);
    // Before firmware 4 only the three speed sets are read: 4 + 3 * 11 * 4 = 136 bytes.
    const int needed = firmwareVersion >= kDepthBlockFirmware ? kParamsBytes : kParamsBytesEarly;
    if (length < needed) return;
    P_Interpolate1& ip = motionSource.interpolator;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < kSpeedSetFloats; ++i) {
            *SpeedSetValue(ip.speedConfigs[k], i) = static_cast<double>(in.Float(4 + 4 * (k * kSpeedSetFloats + i))) * 40.0;
        }
    }
    if (firmwareVersion >= kDepthBlockFirmware) {
        ReadDepthBlock(datagram + kDepthBlockOffset);
        machineKind = datagram[kMachineKindOffset];
    }
    // Both the length and the firmware must allow it; otherwise the previous calibration values
    // stay.
    if (length >= kParamsCalibrationBytes && firmwareVersion >= kCalibrationFirmware) {
        for (int i = 0; i < 4; ++i) calibration[i] = in.Float(kCalibrationOffset + 4 * i);
    }
}

// The 20-byte layout, little-endian: two signed 32-bit values, then six 16-bit words.
// WriteDepthBlock writes the same layout, so a block read and written back keeps its bytes.
void NET_Machine::ReadDepthBlock(const uint8_t* p)
{
    DepthParamBlock& d = motionSource.interpolator.depthParams;
    d.depthJerk = static_cast<int32_t>(LoadLE32(p));
    d.depthAcceleration = static_cast<int32_t>(LoadLE32(p + 4));
    d.depthStartSpeed = LoadLE16(p + 8);
    d.depthTopSpeed = LoadLE16(p + 10);
    d.depthValueA = LoadLE16(p + 12);
    d.depthValueB = LoadLE16(p + 14);
    d.resetBuffer = LoadLE16(p + 16);
    d.lastWord = LoadLE16(p + 18);
}

void NET_Machine::WriteDepthBlock(uint8_t* p) const
{
    const DepthParamBlock& d = motionSource.interpolator.depthParams;
    StoreLE32(p, static_cast<uint32_t>(d.depthJerk));
    StoreLE32(p + 4, static_cast<uint32_t>(d.depthAcceleration));
    StoreLE16(p + 8, d.depthStartSpeed);
    StoreLE16(p + 10, d.depthTopSpeed);
    StoreLE16(p + 12, d.depthValueA);
    StoreLE16(p + 14, d.depthValueB);
    StoreLE16(p + 16, d.resetBuffer);
    StoreLE16(p + 18, d.lastWord);
}

// In the depth-traversal case the last depth is B on a resume and A on a fresh start. Otherwise
// reduced = d1 - d3. With d1 = 100, d2 = 80 and d3 = 30, reduced is 70, and both cases give 70.
// With d3 = 120, reduced is -20: a start gives -20 and a resume gives d2 = 80.
void NET_Machine::ToolDepths(bool resumed, int32_t out[4]) const
{
    const P_Interpolate1& ip = motionSource.interpolator;
    if (UsesDepthTraversal(*this)) {
        out[0] = 0;
        out[1] = ip.depthParams.depthValueA;
        out[2] = ip.depthParams.depthValueB;
        out[3] = resumed ? ip.depthParams.depthValueB : ip.depthParams.depthValueA;
        return;
    }
    const int32_t d0 = ip.depthSettings[0];
    const int32_t d1 = ip.depthSettings[1];
    const int32_t d2 = ip.depthSettings[2];
    const int32_t reduced = d1 - ip.depthSettings[3];
    out[0] = d0;
    out[1] = d1;
    out[2] = d2;
    out[3] = resumed ? (reduced > 0 ? reduced : d2) : std::min(d2, reduced);
}

void NET_Machine::StartInterpolator(PlotShapeCutList* lists[2], int32_t headX, int32_t headY, int32_t depth)
{
    PARAM_SetData start;
    start.firstList = lists[0];
    start.secondList = lists[1];
    // A fresh start, so the depths follow the non-resumed case of ToolDepths.
    ToolDepths(false, start.toolDepths);
    start.headX = headX;
    start.headY = headY;
    start.initialDepth = depth;
    motionSource.interpolator.SetData(start);
}

void NET_Machine::ResumeInterpolator(int64_t distance)
{
    P_Interpolate1& ip = motionSource.interpolator;
    // Before firmware 5 the resume distance is passed on unchanged; from firmware 5 on,
    // task.pauseValue1 is taken off it.
    if (firmwareVersion < kReapproachFirmware) {
        ip.ResumePrint(distance);
        return;
    }
    const int64_t restart = distance - task.pauseValue1;
    ip.ResumePrint(restart);
    // The re-approach to a jet pass that was cut short is measured on the cut list; a resume
    // without a job being walked has nothing to measure.
    PlotShapeCutList* walked = CutList();
    if (!walked) return;
    CArray<CPoint> points;
    CArray<CFloatPoint> angles;
    const float aspect[2] = {plot.xScale, plot.yScale};
    const int code = walked->GetBreakPointPath_at(points, angles, aspect);
    // The extra distance applies only to a resumed jet pass whose first two break-point points
    // rise in y. With y going from 10 to 25, pauseValue2 becomes 2 * 15 = 30, clamped to the int32
    // range.
    if ((code == GetNextPathResult::kResumedJetFirst || code == GetNextPathResult::kResumedJetLast) &&
        points.GetSize() >= 2 && points[0].y < points[1].y) {
        task.pauseValue2 = SaturateToInt32(2 * (static_cast<int64_t>(points[1].y) - points[0].y));
    }
    ip.ResumePrint(restart);
}

// The resumed depths go into the print list; without a list, nothing is stored.
void NET_Machine::StoreResumeToolDepths()
{
    PlotShapeCutList* printList = motionSource.interpolator.firstList;
    if (!printList) return;
    int32_t depths[4];
    ToolDepths(true, depths);
    printList->SetToolDepths(depths[0], depths[1], depths[2], depths[3]);
}

// Pending group data are returned first. When the stream is empty, it is refilled from the
// interpolator and the loop tries again. Null or non-positive capacity returns 0.
int NET_Machine::GetNextStr(uint8_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0) return 0;
    P_Interpolate1& ip = motionSource.interpolator;
    for (;;) {
        int n = capacity;
        // n goes in as the capacity and comes back as the number of bytes handed out.
        const uint8_t* block = motionStream.GetNextGroupData(n);
        if (block && n > 0) {
            std::memcpy(buffer, block, static_cast<size_t>(n));
            return n;
        }
        motionStream.Initialize();
        const int result = UsesDepthTraversal(*this) ? ip.BGetNextData_at(motionStream) : ip.BGetNextData_magnet(motionStream);
        // A negative result ends the pump and reaches the caller; SendNextData treats kMotionEnded
        // as the end of the job's motion.
        if (result < 0) return result;
        // The text ends with a zero byte kept in the stream's spare byte, never in the pack buffer.
        motionStream.TerminateText();
    }
}
