#pragma once
// A map's metadata record as the sensor framework fills it, together with the map and output
// descriptions it points to. xnGetDepthMetaData, xnGetImageMetaData and xnGetUserPixels write
// through GetUnderlying(); the data pointer then refers to the node's current buffer, which
// stays valid until the next wait for an update.

#include "sensor/openni.h"

template <typename TMetaData>
class MapMetaData {
public:
    MapMetaData() {
        m_map.pOutput = &m_output;
        m_meta.pMap = &m_map;
    }
    MapMetaData(const MapMetaData&) = delete;
    MapMetaData& operator=(const MapMetaData&) = delete;

    TMetaData* GetUnderlying() { return &m_meta; }
    const TMetaData* GetUnderlying() const { return &m_meta; }

    auto Data() const { return m_meta.pData; }
    XnUInt32 XRes() const { return m_map.Res.X; }
    XnUInt32 YRes() const { return m_map.Res.Y; }
    XnUInt32 FullXRes() const { return m_map.FullRes.X; }
    XnUInt32 FullYRes() const { return m_map.FullRes.Y; }
    XnPixelFormat PixelFormat() const { return m_map.PixelFormat; }

private:
    TMetaData m_meta{};
    XnMapMetaData m_map{};
    XnOutputMetaData m_output{};
};

using DepthMetaData = MapMetaData<XnDepthMetaData>;
using ImageMetaData = MapMetaData<XnImageMetaData>;
using SceneMetaData = MapMetaData<XnSceneMetaData>;
