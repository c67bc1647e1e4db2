#pragma once

namespace orv::platform::lang {

// One visitor out of several lambdas, for std::visit: std::visit(Overloaded{[](const A&) {...}, [](const B&) {...}},
// v).
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace orv::platform::lang
