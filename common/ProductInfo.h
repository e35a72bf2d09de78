// Names and addresses of the product.
#pragma once

// The product name as it appears in texts, captions and the default layer.
constexpr const wchar_t* kProductName = L"Morvantide";

// The host product named in the About box.
constexpr const wchar_t* kHostProductName = L"AutoCAD";

// Web domains of the product's site and forum (addresses are https://).
constexpr const wchar_t* kProductWebDomain = L"www.morvantide.example";
constexpr const wchar_t* kForumWebDomain = L"forum.morvantide.example";

// The command group and the commands of the module.
constexpr const wchar_t* kCommandGroup = L"KVLD_MORVANTIDE";
