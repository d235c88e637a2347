#pragma once
// The slot of a function that a higher floor installs for a lower one to
// call (a picker, a window, a view's transform), one per owning class and
// function type. It lives in a function-local static, so an install made
// while the libraries' statics are being built finds it constructed. Set
// and read on the application's thread.

namespace krel {

template <class Owner, class Function>
Function& installedHook()
{
    static Function function;
    return function;
}

} // namespace krel
