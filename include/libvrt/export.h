/* Export marks for the libvrt C interface.
 *
 * Everything libvrt exports is declared with VRT_API (functions) or
 * VRT_DATA (data) in the headers of this folder; the library is built with
 * hidden visibility, so nothing else leaves it. */
#ifndef LIBVRT_EXPORT_H
#define LIBVRT_EXPORT_H

#if defined(_WIN32)
#  if defined(VRT_BUILDING_LIBRARY)
#    define VRT_API __declspec(dllexport)
#  else
#    define VRT_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define VRT_API __attribute__((visibility("default")))
#else
#  define VRT_API
#endif
#define VRT_DATA VRT_API

#ifdef __cplusplus
#  define VRT_BEGIN_DECLS extern "C" {
#  define VRT_END_DECLS }
#else
#  define VRT_BEGIN_DECLS
#  define VRT_END_DECLS
#endif

#endif
