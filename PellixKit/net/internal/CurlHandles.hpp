#pragma once

#include <curl/curl.h>

#include <memory>

namespace pellix {

// Frees what libcurl handed out with the libcurl function made for it.
template <auto release> struct CurlRelease {
    template <typename T> void operator()(T* owned) const { release(owned); }
};

using EasyHandle = std::unique_ptr<CURL, CurlRelease<curl_easy_cleanup>>;
using HeaderList = std::unique_ptr<curl_slist, CurlRelease<curl_slist_free_all>>;
using UrlHandle = std::unique_ptr<CURLU, CurlRelease<curl_url_cleanup>>;
// A string libcurl allocated, such as a part of a parsed URL.
using CurlText = std::unique_ptr<char, CurlRelease<curl_free>>;

} // namespace pellix
