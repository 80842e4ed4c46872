#pragma once
// Whether Caps Lock, Num Lock or Scroll Lock is on, for the status bar's indicators. Qt has no
// call for it: on X11 the keyboard's named indicators are asked; elsewhere every lock reads off.

#include <functional>

enum class LockKey { Caps, Num, Scroll };

bool AfxIsKeyLocked(LockKey key);

// Tests answer the question themselves; an empty function brings the system's answer back.
using KeyLockQuery = std::function<bool(LockKey)>;
KeyLockQuery SetKeyLockQuery(KeyLockQuery query);
