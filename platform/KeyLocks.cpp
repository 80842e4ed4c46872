/*
 * Tells whether a lock key is on. A query set through SetKeyLockQuery answers first; with none
 * set, the X server is asked for the state of the key's named indicator. Each step that fails on
 * that path, from a missing display to an unknown indicator, reads as off.
 */
#include "platform/KeyLocks.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <dlfcn.h>

namespace {
KeyLockQuery g_query;

// libX11 is already loaded by Qt's X11 platform; its XKB calls are looked up, not linked, so
// the program still starts where there is no X11 at all.
using XInternAtomFn = unsigned long (*)(void*, const char*, int);
using XkbGetNamedIndicatorFn = int (*)(void*, unsigned long, int*, int*, void*, int*);

bool X11KeyLocked(LockKey key)
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    void* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // RTLD_NOLOAD gives a handle just when the library is already in the process; the static keeps
    // the first result, a null one too.
    static void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        return false;
    static auto internAtom = reinterpret_cast<XInternAtomFn>(dlsym(lib, "XInternAtom"));
    static auto namedIndicator = reinterpret_cast<XkbGetNamedIndicatorFn>(dlsym(lib, "XkbGetNamedIndicator"));
    if (!internAtom || !namedIndicator)
        return false;
    // In the order of LockKey, whose value indexes both arrays: Scroll is 2, so "Scroll Lock".
    static const char* const names[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    static unsigned long atoms[3] = {};
    const int i = static_cast<int>(key);
    if (!atoms[i])
        atoms[i] = internAtom(display, names[i], 0);
    int on = 0;
    if (!atoms[i] || !namedIndicator(display, atoms[i], nullptr, &on, nullptr, nullptr))
        return false;
    return on != 0;
#else
    Q_UNUSED(key);
    return false;
#endif
}
} // namespace

bool AfxIsKeyLocked(LockKey key)
{
    return g_query ? g_query(key) : X11KeyLocked(key);
}

KeyLockQuery SetKeyLockQuery(KeyLockQuery query)
{
    KeyLockQuery previous = std::move(g_query);
    g_query = std::move(query);
    return previous;
}
