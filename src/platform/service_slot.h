#pragma once

#include <memory>

// The slot of a replaceable service: the real one, made at first use, or a
// double that tests put in its place.
namespace sirol {

template <class Service, class Real>
class ServiceSlot {
public:
    constexpr ServiceSlot() = default;

    Service& get()
    {
        if (!service_) service_ = std::make_unique<Real>();
        return *service_;
    }
    // Null puts the real one back (made again at the next use).
    void set(std::unique_ptr<Service> service) { service_ = std::move(service); }

private:
    std::unique_ptr<Service> service_;
};

}  // namespace sirol
