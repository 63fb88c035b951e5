/* Linkage of the module's and the core's exports. */
#ifndef ZEB_EXPORT_H
#define ZEB_EXPORT_H

#ifdef __cplusplus
/* Opens a brace that only ZEB_END_DECLS closes; C linkage keeps C++ from mangling the names. */
#define ZEB_BEGIN_DECLS extern "C" {
#define ZEB_END_DECLS }
#else
#define ZEB_BEGIN_DECLS
#define ZEB_END_DECLS
#endif

#ifndef _WIN32
/* Keeps the symbol exported even under -fvisibility=hidden. */
#define ZEB_API __attribute__((visibility("default")))
#define ZEB_CORE_API __attribute__((visibility("default")))
#else
#ifdef ZEB_BUILDING_KERNEL
#define ZEB_API __declspec(dllexport)
#else
/* Without ZEB_BUILDING_KERNEL a Windows build imports, so the module's own sources must define it. */
#define ZEB_API __declspec(dllimport)
#endif
#ifdef ZEB_BUILDING_CORE
#define ZEB_CORE_API __declspec(dllexport)
#else
#define ZEB_CORE_API
#endif
#endif

#endif
