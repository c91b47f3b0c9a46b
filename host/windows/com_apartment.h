#pragma once

namespace tarvik::host::windows {

// COM for the main thread as a single-threaded apartment, for as long as the object lives.
class ComApartment
{
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    bool initialised() const { return m_initialised; }

private:
    bool m_initialised = false;
};

} // namespace tarvik::host::windows
