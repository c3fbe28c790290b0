/*
 * Passes fed bytes to a set of decoders and relays what they post to two listeners, one given the
 * message and one merely told. One recursive lock guards the state, because a post arrives on the
 * feeding thread while the feed still holds it. The channel helpers create a hub and its event
 * flag on first use and tie both to the channel's reset.
 */
#include "decoders/stream/decoder_hub.h"

#include "decoders/stream/stream_kernel.h"
#include "model/channel.h"

namespace decoders {

DecoderHub::DecoderHub() { open(nullptr, nullptr, 0); }

DecoderHub::~DecoderHub() {
    close();
    std::lock_guard guard(lock_);
    destroyDecoderSet(set_);
}

void DecoderHub::open(IEvent* sink, const std::int32_t* streamTypes, std::int32_t count) {
    std::lock_guard guard(lock_);
    if (!set_) {
        set_ = createDecoderSet(*this, streamTypes, count);
    } else {
        // Front ends built just now start fresh; those selected again restart.
        const std::array<bool, 3> kept = selectDecoderStreams(*set_, streamTypes, count);
        for (std::size_t t = 0; t < kept.size(); ++t)
            if (kept[t]) set_->frontEnds[t]->restart();
    }
    posted_ = false;
    kinds_ = MessageKindTriple{};
    if (sink) {
        sink_ = sink;
        sinkGiven_ = true;
    }
    isOpen_ = true;
}

// Keeps the decoder set and the event sink for a later open, but drops the message sink, which
// must then be set again.
void DecoderHub::close() {
    std::lock_guard guard(lock_);
    if (!isOpen_) return;
    posted_ = false;
    kinds_ = MessageKindTriple{};
    messageSink_ = nullptr;
    isOpen_ = false;
}

bool DecoderHub::isOpen() const {
    std::lock_guard guard(lock_);
    return isOpen_;
}

// The posted flag covers this call alone while the kinds outlive it, so a feed that completes
// nothing returns false yet still hands out the kinds of an earlier post.
bool DecoderHub::feed(std::span<const std::uint8_t> bytes, MessageKindTriple* kindsOut) {
    std::lock_guard guard(lock_);
    posted_ = false;
    if (isOpen_ && set_ && !bytes.empty()) feedDecoderSet(*set_, bytes);
    if (kindsOut) *kindsOut = kinds_;
    return posted_;
}

bool DecoderHub::finishInput() {
    std::lock_guard guard(lock_);
    posted_ = false;
    if (isOpen_ && set_) finishDecoderSet(*set_);
    return posted_;
}

void DecoderHub::post(const HubMessage& message) {
    std::lock_guard guard(lock_);
    posted_ = true;
    kinds_ = message.kinds;
    if (messageSink_) messageSink_->onMessage(message);
    if (sinkGiven_ && sink_) sink_->onEvent();
}

void DecoderHub::setMessageSink(IMessageSink* sink) {
    std::lock_guard guard(lock_);
    messageSink_ = sink;
}

bool DecoderHub::hasFrontEnd(DecoderStreamType type) const {
    std::lock_guard guard(lock_);
    // A negative type becomes a huge index here and fails the range test below.
    const auto t = static_cast<std::size_t>(type);
    return set_ && t < set_->frontEnds.size() && set_->frontEnds[t] != nullptr;
}

DecoderHub& channelDecoderHub(model::ChannelRecord& channel) {
    if (DecoderHub* hub = channel.decoderHub.get<DecoderHub>()) return *hub;
    DecoderHub& hub = channel.decoderHub.emplace<DecoderHub>();
    // The hook closes the hub instead of destroying it, so its front ends survive for the next
    // open.
    channel.decoderHub.setResetHook<DecoderHub>([](DecoderHub& h) { h.close(); });
    return hub;
}

CheckFlow& channelCheckFlow(model::ChannelRecord& channel) {
    if (CheckFlow* flow = channel.checkFlow.get<CheckFlow>()) return *flow;
    CheckFlow& flow = channel.checkFlow.emplace<CheckFlow>();
    channel.checkFlow.setResetHook<CheckFlow>([](CheckFlow& f) { f.messageReady = 0; });
    return flow;
}

DecoderHub& openChannelRtcmHub(model::ChannelRecord& channel) {
    CheckFlow& flow = channelCheckFlow(channel);
    DecoderHub& hub = channelDecoderHub(channel);
    const std::int32_t streams[1] = {static_cast<std::int32_t>(DecoderStreamType::Rtcm3)};
    hub.open(&flow, streams, 1);
    // The flow outlives earlier streams, so a flag left by one is cleared before the first feed.
    flow.messageReady = 0;
    channel.hubOpen = 1;
    return hub;
}

}  // namespace decoders
