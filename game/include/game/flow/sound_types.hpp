#pragma once
// Registers SoundManager, AudioHandler, VibLoop and SettingManager with the reflection registry.
void registerSoundTypes();
