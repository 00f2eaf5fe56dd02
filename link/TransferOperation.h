#pragma once

// The operations of the transfer engine (TransferEngine::Operation), in a
// header of their own: the texts that say what an operation left in the
// module need not know the engine.
enum class TransferOperation { None, VersionQuery, ConfigRead, ConfigWrite, SoundUpload };
