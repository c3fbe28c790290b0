#pragma once
// Stream-decoder framework: protocol kernel, driver and named front end.
//
// For others to build on:
// - Derive a protocol kernel from NAV_Decoder_Kernel and implement its seven
//   operations with the KernelStatus contract below (findSync 1 or 3,
//   checkFrame 2, 0 or 3, decodeFrame 0). The kernel holds its own input
//   buffer and a pointer to its client, and is embedded in that client.
// - The client embeds a DecoderDriver; DecoderDriver::feed puts bytes into
//   the kernel and steps it (virtual calls per step, never per byte).
// - Wrap the client in a UDecoder front end so that the decoder set
//   (decoder_hub.h) can feed it by stream type; UDecoder::restart returns
//   kernel and driver to their starting state when a hub is opened again.
//   ClientUDecoder is that front end for a client made from a hub pointer
//   with driver() and kernel() accessors and a kernel with setClient().
// - Bytes go in as std::span<const std::uint8_t> and are copied as
//   std::uint8_t by kernels and rings alike.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace decoders {

// Result of the three stepping operations; also the driver's next state.
enum class KernelStatus : int {
    Seek = 0,       // frame rejected or decoded: look for the next frame start
    SyncFound = 1,  // frame start found: check the frame
    FrameGood = 2,  // frame complete, checksum good: decode it
    NeedBytes = 3,  // too few bytes buffered: stop until more are put
};

class NAV_Decoder_Kernel {
public:
    virtual ~NAV_Decoder_Kernel() = default;
    virtual void reset() = 0;
    // Bytes put() takes now; 0 when the buffer is full.
    virtual int freeSpace() = 0;
    // Appends up to length bytes (never more than freeSpace); returns the count.
    virtual int put(const std::uint8_t* data, int length) = 0;
    // Kernel-specific; not part of the driving cycle.
    virtual bool extraStep() = 0;
    virtual KernelStatus findSync() = 0;
    virtual KernelStatus checkFrame() = 0;
    virtual KernelStatus decodeFrame() = 0;
};

// Pushes bytes into a kernel and steps it: state 0 seeking a frame start,
// 1 checking a frame, 2 decoding a frame. The state survives between feeds.
struct DecoderDriver {
    NAV_Decoder_Kernel* kernel = nullptr;
    std::int32_t state = 0;

    // Puts the bytes in pieces that fit the kernel's buffer and runs the
    // kernel after each; bytes the kernel cannot take are dropped. False
    // without a kernel or bytes.
    bool feed(std::span<const std::uint8_t> bytes);
    // Steps the kernel until it needs more bytes (or, with stopAfterFrame,
    // until one frame is decoded: returns true then).
    bool run(bool stopAfterFrame);
};

// Named front end over one client; the decoder set feeds it by stream type.
class UDecoder {
public:
    explicit UDecoder(const char* /*instanceName*/) {}
    virtual ~UDecoder() = default;
    UDecoder(const UDecoder&) = delete;
    UDecoder& operator=(const UDecoder&) = delete;

    virtual std::string getName() const = 0;
    // Decodes the bytes; the client posts what they complete.
    virtual void decode(std::span<const std::uint8_t> bytes) = 0;
    // Kernel and driver back to their starting state (empty buffer, seeking).
    virtual void restart() = 0;
    // No bytes follow: the client posts what the bytes held still complete.
    virtual void finishInput() {}
};

class DecoderHub;

// Front end owning one client wired to its kernel and driver; the bytes of
// decode() go to the driver. Each front end chooses its own restart from
// restartKernel() and makeClient().
template <class Client>
class ClientUDecoder : public UDecoder {
public:
    ~ClientUDecoder() override = default;

    void decode(std::span<const std::uint8_t> bytes) override {
        // The driver's kernels count in int: longer inputs go in pieces.
        while (!bytes.empty()) {
            const std::size_t n = std::min<std::size_t>(bytes.size(), INT_MAX / 2);
            client_->driver().feed(bytes.first(n));
            bytes = bytes.subspan(n);
        }
    }

    Client& client() { return *client_; }

protected:
    ClientUDecoder(const char* instanceName, DecoderHub& hub) : UDecoder(instanceName), hub_(&hub) { makeClient(); }

    // A new client: empty buffers, seeking driver, records as built.
    void makeClient() {
        client_ = std::make_unique<Client>(hub_);
        client_->driver().kernel = &client_->kernel();
        client_->kernel().setClient(client_.get());
    }
    // Same client; the driver seeks and the kernel restarts.
    void restartKernel() {
        client_->driver().state = 0;
        client_->kernel().restart();
    }

private:
    DecoderHub* hub_;
    std::unique_ptr<Client> client_;
};

}  // namespace decoders
