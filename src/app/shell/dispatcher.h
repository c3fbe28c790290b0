#pragma once
// Typed private messages and the hop to the user-interface thread.
//
// Every private message has one payload type (none for the messages that
// carry nothing); senders pass a pointer to it and receivers read it through
// messageData, so a message can only be sent and read as its own type. A
// null payload stays possible where a handler has a null case.
//
// The loading worker's sends go through a Dispatcher, which runs the
// receiver on the user-interface thread and makes the worker wait for the
// answer. In the application that is a blocking queued call; on the
// user-interface thread itself, and in tests, it is a direct call.

#include <array>
#include <cstdint>
#include <functional>

#include "app/shell/shell_records.h"
#include "platform/view_host.h"
#include "plot/plot_records.h"

namespace plot {
struct DataTreeFill;
}

namespace shell {

using platform::MessageTarget;
using platform::ViewMessage;

// The record of WM_EXCLUDE_EPOCHS and of the SUB-ZERO tool's list.
struct SubZeroRange {
    u32 firstRow = 0;
    u32 lastRow = 0;  // inclusive, not below firstRow
    u8 mode = 0;      // SubZeroMode
};
namespace SubZeroMode {
inline constexpr u8 kExclude = 0;     // exclude the ranges of the list
inline constexpr u8 kRestoreAll = 1;  // give every excluded epoch its type back
}  // namespace SubZeroMode

// Channel states of the show/hide dialog (one byte per channel).
using ChannelStates = std::array<u8, model::kChannelCount>;

template <ViewMessage M>
struct MessagePayload {
    using type = void;  // the message carries nothing
};
#define SKARVELIN_PAYLOAD(id, T)         \
    template <>                          \
    struct MessagePayload<ViewMessage::id> { \
        using type = T;                  \
    }
SKARVELIN_PAYLOAD(WM_DECODE_ALL_DONE, int);
SKARVELIN_PAYLOAD(WM_TREE_SELECTION, int);  // id of the clicked Data Tree node
SKARVELIN_PAYLOAD(WM_DECODE_CHANNEL_BEGIN, int);  // input index
SKARVELIN_PAYLOAD(WM_DECODE_COMPLETE, int);
SKARVELIN_PAYLOAD(WM_DECODE_CHANNEL_END, int);
SKARVELIN_PAYLOAD(WM_CHANNEL_VISIBILITY, ChannelStates);
SKARVELIN_PAYLOAD(WM_DECODE_ERROR, int);  // ProcessingStatus
SKARVELIN_PAYLOAD(WM_SAT_TREE_REBUILD, plot::SatSigSelection);
SKARVELIN_PAYLOAD(WM_SATSIG_SELECTION, plot::SatSigSelection);
SKARVELIN_PAYLOAD(WM_DECODE_SOURCE_TYPE, int);  // SourceType
SKARVELIN_PAYLOAD(WM_DECODE_SYNC_BEGIN, int);
SKARVELIN_PAYLOAD(WM_SELECTION_SCOPE, u8);  // 0 all areas, 1 the active area
SKARVELIN_PAYLOAD(WM_ACTIVE_PLOT, u8);
SKARVELIN_PAYLOAD(WM_EXCLUDE_EPOCHS, SubZeroRange);
SKARVELIN_PAYLOAD(WM_DECODE_SKIP_CHANNEL, u8);  // channel index; 255 none
SKARVELIN_PAYLOAD(WM_DATA_TREE_FILL, plot::DataTreeFill);  // null clears the tree
#undef SKARVELIN_PAYLOAD

template <ViewMessage M>
using PayloadOf = typename MessagePayload<M>::type;

// Sends M with its payload (null for none) and returns the receiver's answer.
template <ViewMessage M>
std::intptr_t sendMessage(MessageTarget& target, const PayloadOf<M>* data = nullptr) {
    return target.send(M, data);
}

// The payload of M at the receiver; null when the sender gave none.
template <ViewMessage M>
const PayloadOf<M>* messageData(const void* data) {
    return static_cast<const PayloadOf<M>*>(data);
}

// Runs calls on the user-interface thread for another thread, which waits
// for the answer.
class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    virtual std::intptr_t invoke(const std::function<std::intptr_t()>& call) = 0;
    // A worker's message on its way: `call` delivers it. Through invoke
    // unless a dispatcher watches the messages.
    virtual std::intptr_t deliver(ViewMessage id, int value, const std::function<std::intptr_t()>& call) {
        (void)id;
        (void)value;
        return invoke(call);
    }
    // Runs the calls that wait for the user-interface thread now (while that
    // thread waits for the worker to end).
    virtual void serveWaitingCalls() {}
};

// Runs every call at once on the calling thread: tests, and calls made on
// the user-interface thread.
class DirectDispatcher final : public Dispatcher {
public:
    std::intptr_t invoke(const std::function<std::intptr_t()>& call) override { return call(); }
};

// Where a message goes, looked up on the user-interface thread at the
// moment of sending (null: the window is gone and the message has no effect).
using TargetLookup = std::function<MessageTarget*()>;

// The worker's send: message `id` with a pointer to `value` to the target
// that `target` names at that moment; 0 when there is none.
std::intptr_t sendValueMessage(Dispatcher& dispatcher, const TargetLookup& target, ViewMessage id, int value);

}  // namespace shell
