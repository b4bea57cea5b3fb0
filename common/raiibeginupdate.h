#pragma once

// Holds an update bracket (BeginUpdate ... EndUpdate) on a target for the life of a block.
// A null target is allowed and does nothing. Ending the bracket runs in a destructor, so it must
// not throw: a target whose EndUpdate can start work that fails (a reload) offers ReleaseUpdate,
// which only closes the bracket and leaves that work to its owner; the guard prefers it.
template <typename T>
class RaiiBeginUpdate {
public:
    explicit RaiiBeginUpdate(T* target) : target_(target) { BeginUpdate(); }
    virtual ~RaiiBeginUpdate() { EndUpdate(); }

    RaiiBeginUpdate(const RaiiBeginUpdate&) = delete;
    RaiiBeginUpdate& operator=(const RaiiBeginUpdate&) = delete;

    // Ends the bracket now; the destructor then does nothing more.
    virtual void Release() {
        EndUpdate();
        target_ = nullptr;
    }

    // Ends the bracket on the current target and opens one on the new target.
    virtual void Reset(T* target) {
        Release();
        target_ = target;
        BeginUpdate();
    }

    T* target() const { return target_; }

protected:
    virtual void BeginUpdate() {
        if (target_ != nullptr)
            target_->BeginUpdate();
    }
    virtual void EndUpdate() {
        if (target_ == nullptr)
            return;
        if constexpr (requires(T & t) { t.ReleaseUpdate(); }) {
            static_assert(noexcept(target_->ReleaseUpdate()));
            target_->ReleaseUpdate();
        } else {
            target_->EndUpdate();
        }
    }

private:
    T* target_;
};
