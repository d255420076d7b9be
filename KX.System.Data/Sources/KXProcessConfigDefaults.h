#pragma once
// The built-in addresses of the maker's services: settings of the build,
// chosen when the program is configured (-DKX_DEFAULT_...=...). The process
// configuration falls back on them when neither the settings nor the
// bootstrap document name a service.

#ifndef KX_DEFAULT_SERVER_URL
#define KX_DEFAULT_SERVER_URL u"https://app.kexvaldrion.example"
#endif
#ifndef KX_DEFAULT_TEST_SERVER_URL
#define KX_DEFAULT_TEST_SERVER_URL u"https://test.kexvaldrion.example"
#endif
#ifndef KX_DEFAULT_MUV_SERVER_URL
#define KX_DEFAULT_MUV_SERVER_URL u"https://muv.kexvaldrion.example"
#endif
#ifndef KX_DEFAULT_SERVICE_DOMAIN
#define KX_DEFAULT_SERVICE_DOMAIN u"kexvaldrion.example"
#endif
#ifndef KX_DEFAULT_UPDATE_URL
#define KX_DEFAULT_UPDATE_URL u"https://code.kexvaldrion.example"
#endif
#ifndef KX_DEFAULT_PROVISION_URL
#define KX_DEFAULT_PROVISION_URL u"http://cdn.kexvaldrion.example"
#endif
#ifndef KX_DEFAULT_CDN_URL
#define KX_DEFAULT_CDN_URL u"https://models.kexvaldrion.example"
#endif
#ifndef KX_DEFAULT_RAYTRACING_URL
#define KX_DEFAULT_RAYTRACING_URL u"https://render.kexvaldrion.example/RayTrace"
#endif
#ifndef KX_DEFAULT_ERROR_SERVER_URL
#define KX_DEFAULT_ERROR_SERVER_URL u"https://prerelease.kexvaldrion.example"
#endif
