// Export marker of the shared platform library (libquillplatform.so): every
// program, Convsel and every plug-in link the one copy, so they share one
// registry connection, one module table and one set of object counts.
#pragma once

#define QUILL_PLATFORM_API __attribute__((visibility("default")))
