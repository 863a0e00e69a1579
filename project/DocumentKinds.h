#pragma once

// Registers every document kind above the model with the object factory (and the hub's default
// strokes maker). Called once at start-up, before any file is read; later calls do nothing.
void registerDocumentKinds();
