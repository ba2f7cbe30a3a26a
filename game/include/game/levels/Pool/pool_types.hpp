#pragma once
// Registers the pool level's script (PoolManager) with reflection so the PoolClean scene can
// place and wire it. Its relays and erase tasks (TriggerCheck, Cleaner) come with the tool and
// erase-task registrations. Idempotent.
void registerPoolTypes();
