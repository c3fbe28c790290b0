#pragma once
// Decoder hub: the one object through which the system drives the stream
// decoders (RTCM 3 now; BINEX and GREIS join the decoder set).
//
// For others to build on:
// - Open a hub with the stream types to decode (DecoderStreamType) and an
//   optional IEvent (CheckFlow, CheckFlowDect), feed it blocks of any length.
// - Every message a client posts during a feed reaches the hub's message
//   sink (IMessageSink, DecoderHub::setMessageSink) at once, in order, as a
//   HubMessage: its MessageKindTriple, the good flag and the client's typed
//   post (RtcmPost, BinexPost or GreisPost), which names the record and the
//   header of its frame. The records belong to the decoder and are valid
//   only during the call: copy what you keep. Two frames completed by one
//   feed are two calls.
// - Each hub has its own decoder set, made at its first open and kept until
//   the hub goes; a stream's front end is built when the stream is first
//   selected, and a later open that selects it again restarts it. Two hubs
//   never share decoders.
// - A client forwarder posts {11, 142, 15} with only its own member set
//   and its own typed post; a header is posted before the messages of its
//   frame, and every post names the header of its own frame.
// - channelDecoderHub / openChannelRtcmHub fill a channel's decoderHub and
//   checkFlow places; a channel reset closes the hub.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace model {
struct ChannelRecord;
}

namespace decoders {

class UDecoder;
// The clients' typed posts.
struct RtcmPost;   // rtcm3/rtcm3_client.h
struct BinexPost;  // binex/binex_decoder.h
struct GreisPost;  // greis/greis_decoder.h

// The "none" value of each protocol's member of a MessageKindTriple.
inline constexpr std::int32_t kBinexKindNone = 11;
inline constexpr std::int32_t kRtcmKindNone = 142;
inline constexpr std::int32_t kGreisKindNone = 15;

// Names the message a client posted: {BINEX kind, RTCM kind, GREIS kind}.
struct MessageKindTriple {
    std::int32_t binex = kBinexKindNone;
    std::int32_t rtcm = kRtcmKindNone;
    std::int32_t greis = kGreisKindNone;
    friend bool operator==(const MessageKindTriple&, const MessageKindTriple&) = default;
};

enum class DecoderStreamType : std::int32_t { Binex = 0, Rtcm3 = 1, Greis = 2 };

// Told on every post when given to DecoderHub::open.
class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void onEvent() = 0;
};

// The channel's event sink: onEvent sets messageReady; the user clears it.
class CheckFlow : public IEvent {
public:
    void onEvent() override { messageReady = 1; }
    std::uint8_t messageReady = 0;
};

// The RTCM 3 format probe's event sink; behaves as CheckFlow.
class CheckFlowDect : public IEvent {
public:
    void onEvent() override { messageReady = 1; }
    std::uint8_t messageReady = 0;
};

// One post as the message sink sees it: exactly one of rtcm, binex and
// greis is set, that of the client whose member of `kinds` is not "none".
struct HubMessage {
    MessageKindTriple kinds;
    bool good = false;
    const RtcmPost* rtcm = nullptr;
    const BinexPost* binex = nullptr;
    const GreisPost* greis = nullptr;
};

// Receives every post during DecoderHub::feed, on the feeding thread and
// under the hub's lock. It must not feed, open or close the hub.
class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual void onMessage(const HubMessage& message) = 0;
};

class DecoderHub;

// The decoders behind one hub: one front end per stream type (with its
// client and kernel inside), built when its stream is first selected, and
// the selected stream types.
struct DecoderSet {
    std::array<std::unique_ptr<UDecoder>, 3> frontEnds;  // indexed by DecoderStreamType; null until selected
    std::array<std::int32_t, 2> streamTypes{};
    std::int32_t count = 0;
    DecoderHub* hub = nullptr;  // the hub the front ends post to

    DecoderSet();
    ~DecoderSet();
    DecoderSet(const DecoderSet&) = delete;
    DecoderSet& operator=(const DecoderSet&) = delete;
};

// Front end of one stream type whose clients post to `hub`; null for a type
// whose decoder is not built.
std::unique_ptr<UDecoder> makeFrontEnd(DecoderStreamType type, DecoderHub& hub);

// A set posting to `hub` with the front ends of its selected streams: the
// first min(count, 2) stream types are copied when streamTypes is not null,
// the count is stored in any case.
std::unique_ptr<DecoderSet> createDecoderSet(DecoderHub& hub, const std::int32_t* streamTypes, std::int32_t count);
// Selects the stream types of an existing set (same rule as createDecoderSet)
// and builds the front ends it lacks for them. Answers, per stream type,
// whether its front end was there before and is selected now.
std::array<bool, 3> selectDecoderStreams(DecoderSet& set, const std::int32_t* streamTypes, std::int32_t count);
void destroyDecoderSet(std::unique_ptr<DecoderSet>& set);
// Feeds the bytes to each selected front end; a count of 3 or more, or a
// stream type outside 0..2, feeds nothing.
void feedDecoderSet(DecoderSet& set, std::span<const std::uint8_t> bytes);
// The end of the stream to each selected front end (UDecoder::finishInput).
void finishDecoderSet(DecoderSet& set);

class DecoderHub {
public:
    // Opened with no sink and no streams: a set that feeds nothing.
    DecoderHub();
    ~DecoderHub();
    DecoderHub(const DecoderHub&) = delete;
    DecoderHub& operator=(const DecoderHub&) = delete;

    // Selects the streams and restarts the decoders (the set is made at the
    // first open); the kinds of the last post are {11, 142, 15} again. A null
    // event sink keeps the one given before.
    void open(IEvent* sink, const std::int32_t* streamTypes, std::int32_t count);
    // Clears the kinds of the last post and the message sink; a closed hub
    // decodes nothing. Closing twice is harmless.
    void close();
    bool isOpen() const;

    // Decodes the bytes (any length); returns whether they made a client
    // post. kindsOut (may be null) gets the kinds of the last post since the
    // open.
    bool feed(std::span<const std::uint8_t> bytes, MessageKindTriple* kindsOut = nullptr);
    // The stream has ended: the decoders post what the bytes fed still
    // complete, as a feed does; returns whether they made a post.
    bool finishInput();

    // Called by the clients during a feed: the message goes to the message
    // sink, then the event sink is told.
    void post(const HubMessage& message);

    // The sink that sees every post (null: none).
    void setMessageSink(IMessageSink* sink);

    // Whether the front end of a stream type has been built (its stream was
    // selected by an open).
    bool hasFrontEnd(DecoderStreamType type) const;

private:
    mutable std::recursive_mutex lock_;
    IEvent* sink_ = nullptr;
    IMessageSink* messageSink_ = nullptr;
    bool posted_ = false;  // during the current feed
    MessageKindTriple kinds_;
    bool sinkGiven_ = false;
    bool isOpen_ = false;
    std::unique_ptr<DecoderSet> set_;
};

// The channel's hub and event sink, made on first use. The hub's reset hook
// closes it; the event sink's clears its flag.
DecoderHub& channelDecoderHub(model::ChannelRecord& channel);
CheckFlow& channelCheckFlow(model::ChannelRecord& channel);
// Opens the channel's hub for the RTCM 3 stream alone with the channel's
// CheckFlow as event sink, and sets the channel's hubOpen flag.
DecoderHub& openChannelRtcmHub(model::ChannelRecord& channel);

}  // namespace decoders
