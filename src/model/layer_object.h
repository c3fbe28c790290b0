#pragma once
// A place in a model record for an object of a higher layer (ephemeris
// manager, NMEA parser, UBX frame reader, decoder hub, converter work blocks).
// The layer that creates the object supplies its type, hence its deleter; the
// model never sees the type. A reset hook, when registered, lets a channel
// reset keep the object and return it to its empty state; without one the
// reset releases it and the layer makes a new one when it needs it.

#include <functional>
#include <memory>
#include <utility>

namespace model {

class LayerObject {
public:
    LayerObject() = default;
    LayerObject(LayerObject&&) noexcept = default;
    LayerObject& operator=(LayerObject&&) noexcept = default;

    // Replaces the held object by a new T; any reset hook is dropped.
    template <class T, class... Args>
    T& emplace(Args&&... args) {
        return *adopt(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // Replaces the held object by `object`, made elsewhere (none: the place
    // is left empty); any reset hook is dropped. Returns the object held.
    template <class T>
    T* adopt(std::unique_ptr<T> object) {
        release();
        if (!object) return nullptr;
        T* ref = object.get();
        object_ = Holder(object.release(), &destroy<T>);
        tag_ = &kTypeTag<T>;
        return ref;
    }

    // The held object when it is a T, else nullptr.
    template <class T>
    T* get() const noexcept {
        return tag_ == &kTypeTag<T> ? static_cast<T*>(object_.get()) : nullptr;
    }

    // Registers what a channel reset does to the held T (false when no T is
    // held).
    template <class T>
    bool setResetHook(std::function<void(T&)> hook) {
        if (!get<T>() || !hook) return false;
        resetHook_ = [h = std::move(hook)](void* p) { h(*static_cast<T*>(p)); };
        return true;
    }

    explicit operator bool() const noexcept { return static_cast<bool>(object_); }
    bool hasResetHook() const noexcept { return static_cast<bool>(resetHook_); }

    void release() noexcept {
        object_.reset();
        tag_ = nullptr;
        resetHook_ = nullptr;
    }

    // Channel reset: the hook when one is registered, else release.
    void resetForNewProject() {
        if (object_ && resetHook_) resetHook_(object_.get());
        else release();
    }

private:
    template <class T>
    static void destroy(void* p) noexcept { delete static_cast<T*>(p); }
    static void none(void*) noexcept {}
    template <class T>
    static constexpr char kTypeTag = 0;

    using Holder = std::unique_ptr<void, void (*)(void*)>;
    Holder object_{nullptr, &none};
    const void* tag_ = nullptr;
    std::function<void(void*)> resetHook_;
};

}  // namespace model
