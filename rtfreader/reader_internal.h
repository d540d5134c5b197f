// Hooks shared between the reader's own source files; not for other modules.
#pragma once

// Frees the font, colour and style lists (part of RTFInitReader).
void RTFFreeTables();
