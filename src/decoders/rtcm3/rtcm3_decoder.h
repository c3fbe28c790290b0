#pragma once
// RTCM 3 protocol kernel: framing, CRC-24Q check and dispatch.
//
// For others to build on:
// - RtcmKernel takes a 0xD3 followed by six zero reserved bits as a frame
//   start (RTCM 10403 defines them zero), checks the CRC-24Q over the whole
//   frame, reports every checked candidate's header to its client (good or
//   bad) and dispatches good frames by message number in decodeFrame
//   (rtcm3_decoder.cpp). A failed candidate costs one byte, so a frame that
//   starts inside it is still found; the candidates after a failure are
//   checked from running CRC prefixes (rtcm3_frame_check.h), one after the
//   other within checkFrame while their frames are in the input whole.
// - A body decoder is a member of RtcmKernel: it calls beginPayload(),
//   which sets `bitReader` on the first bit behind the message number (bit
//   36) with the end of the payload as its bound, reads its fields, fills
//   its record (a member, overwritten by the next message of its type) and,
//   unless bitReader.overrun() is set, calls its client handler with good
//   true. The header's stationId is already taken from the frame (bits
//   36-47 for the numbers that carry a reference station ID) before the
//   header is reported; body decoders need not write it.
// - frameWords holds the frame from its preamble, byte 4k in the most
//   significant position of word k.

#include <array>
#include <cstdint>
#include <memory>

#include "decoders/rtcm3/rtcm3_frame_check.h"
#include "decoders/rtcm3/rtcm3_records.h"
#include "decoders/stream/bit_reader.h"
#include "decoders/stream/stream_kernel.h"

namespace decoders {

class RtcmClient;

// The kernel's input buffer: room for many candidates, so that a run of
// false starts is checked many candidates per put.
inline constexpr int kRtcmInputBytes = 16384;
inline constexpr int kRtcmFrameWords = 258;
inline constexpr int kRtcmPayloadStartBit = 24;
inline constexpr int kRtcmBodyStartBit = 36;  // first bit behind the message number
// A frame must fit the buffer whole, or checkFrame could never see it.
static_assert(kRtcmInputBytes >= kRtcmMaxFrame, "the RTCM 3 input holds the longest frame");
static_assert(kRtcmFrameWords * 4 >= kRtcmMaxFrame + 3, "frameWords holds the longest frame and its last word");

// The kernel's input: the unread bytes in order in one block, so that frames
// and runs of candidates are read in place. A write that finds no room behind
// them moves them to the front first (they are less than a frame then).
class RtcmInput {
public:
    explicit RtcmInput(int capacity);
    // Takes up to `length` bytes, as many as fit; returns the count.
    int write(const std::uint8_t* data, int length);
    // Drops the first n unread bytes (all when n >= size).
    void drop(int n);
    void clear() { head_ = tail_ = 0; }
    const std::uint8_t* data() const { return bytes_.get() + head_; }
    int size() const { return tail_ - head_; }
    int freeSpace() const { return capacity_ - size(); }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    int capacity_ = 0;
    int head_ = 0;
    int tail_ = 0;
};

struct RtcmFrameHeader {
    std::uint16_t payloadLength = 0;  // L, bytes
    std::uint16_t msgNumber = 0;      // 12-bit message number
    std::uint16_t stationId = 0;      // reference station ID of this frame; 0 for numbers without one
    std::uint8_t reservedBits = 0;    // the 6 bits between preamble and length
    std::uint8_t crcGood = 0;         // 1 CRC matched, 0 candidate rejected
};

// Whether message `number` carries a reference station ID in bits 36-47
// (legacy observations, station and antenna messages, 1013, 1033, MSM, 4091).
bool rtcmCarriesStationId(int number);
// Whether `number` is an MSM1-7 message of GPS, GLONASS, Galileo, SBAS, QZSS,
// BeiDou or NavIC.
bool isRtcmMsmNumber(int number);

class RtcmKernel : public NAV_Decoder_Kernel {
public:
    explicit RtcmKernel(RtcmClient* client);
    ~RtcmKernel() override;
    RtcmKernel(const RtcmKernel&) = delete;
    RtcmKernel& operator=(const RtcmKernel&) = delete;

    void reset() override;
    int freeSpace() override { return ringFreeSpace(); }
    int put(const std::uint8_t* data, int length) override { return input.write(data, length); }
    bool extraStep() override { return extraResult(); }
    KernelStatus findSync() override;
    KernelStatus checkFrame() override;
    KernelStatus decodeFrame() override;

    virtual int ringFreeSpace() { return input.freeSpace(); }
    virtual bool extraResult() { return false; }

    // reset(), and the frame state and the SSR records' epoch accumulation
    // back to their start (a hub opened again).
    void restart();

    // At the end of the input: passes over the frame start at its head whose
    // frame would run past the end (its CRC cannot be checked: no verdict,
    // nothing reported), so that the search goes on behind its preamble.
    // False when the head holds no such start.
    bool passOverUnfinished();

    void setClient(RtcmClient* c) { client = c; }
    // Frames accepted / rejected by the CRC (1 after 9999); the kernel's own.
    std::int16_t goodFrames() const { return goodFrameCount; }
    std::int16_t badFrames() const { return badFrameCount; }
    const RtcmFrameHeader& currentHeader() const { return header; }

protected:
    // Positions bitReader at bit 36 of frameWords, bounded by the payload.
    void beginPayload();

    RtcmClient* client = nullptr;
    RtcmInput input;
    BitReader bitReader;
    RtcmFrameHeader header;
    RtcmFrameHeader headerCopy;
    std::int16_t badFrameCount = 0;
    std::int16_t goodFrameCount = 0;
    std::int32_t frameLength = 0;
    std::array<std::uint8_t, kRtcmMaxFrame + 3> frameBytes{};  // the frame, then zeros to its last word
    std::array<std::uint32_t, kRtcmFrameWords> frameWords{};

    // Reports the candidate of `header` as rejected.
    void reportRejected();
    // The next frame start in the input taken as the candidate; false when
    // none is there yet.
    bool nextCandidate();
    // Takes the candidate at the head of the input as a good frame.
    KernelStatus takeFrame();
    // The frame header of the five bytes at p (preamble first).
    void takeHeader(const std::uint8_t* p);
    void dropBytes(int n);

    // Stream offset of the input's first byte.
    std::uint64_t headOffset = 0;
    // The candidates' CRC checks.
    RtcmFrameCheck check;

    // Message records and body decoders (one record per decoded type).
    Rtcm3MessageRecords msgRecords;

    void decodeLegacyObs(int msgNumber);
    void decodeMsm(int msgNumber);
    f64 readArpCoordinate();
    void decodeStationArp(bool withHeight);
    void decodeAntennaDescriptor(bool withSerial);
    void decodePhysicalStation();
    void decodeReceiverAntenna();
    void decodeSystemParameters();
    void decodeText();
    void decodeGlonassBiases();
    void decodeGpsEphemeris();
    void decodeGlonassEphemeris();
    void decodeBeidouEphemeris();
    void decodeQzssEphemeris();
    void decodeGalileoFnav();
    void decodeGalileoInav();
    // An SSR orbit, clock or combined message; false for other numbers.
    bool decodeSsr(int msgNumber);
    void decodeSsrOrbit(int msgNumber);
    void decodeSsrClock(int msgNumber);
    void decodeSsrCombined(int msgNumber);
    void decode4091();
    // The 4091 sub-messages, read from behind their sub-type.
    void decode4091Text(std::uint16_t stationId);
    void decode4091Sub101();
    void decode4091Position(std::uint16_t stationId);
    void decode4091Sub112(std::uint16_t stationId);
};

}  // namespace decoders
