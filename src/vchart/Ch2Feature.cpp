// The feature reader: a layer's chain of feature records, one feature per
// call, with the view and zoom filters, and relation data.
#include "vchart/Gp2Chart.h"
#include "vchart/ch2_internal.h"

#include <algorithm>

namespace {

enum FILTER : SINT { REJECT = 0, PARTLY = 1, ACCEPT = 2 };

SINT pixel_of(const CHARTVIEW2& v, UINT32 word, UINT32 origin) {
    const S64 d = ch2_from_view_origin(word, origin);
    const S64 p =
        v.iScaling < 0 ? d * (S64{1} << std::min(-v.iScaling, 31)) : d >> std::min(v.iScaling, 63);
    return static_cast<SINT>(std::clamp<S64>(p, INT32_MIN, INT32_MAX));
}

SINT outcode_pixels(const MAPCONTEXT2* map, SINT x, SINT y) {
    SINT code = 0;
    if (x < 0) code |= 1;
    if (x > map->sVideoSize.iWidth - 1) code |= 2;
    if (y < 0) code |= 4;
    if (y > map->sVideoSize.iHeight - 1) code |= 8;
    return code;
}

SINT ch2_NoFilter() {
    return ACCEPT;
}

SINT ch2_WithinZoomRange(const MAPCONTEXT2* map, const FEATUREINFO2& f) {
    const SINT z = map->sChartView.iZoomLevel;
    return f.cMinZoomLevel <= z && z <= f.cMaxZoomLevel ? ACCEPT : REJECT;
}

SINT ch2_CheckBoundBoxInPixels(const MAPCONTEXT2* map, const FEATURECONTEXT2& f) {
    const SINT a = outcode_pixels(map, f.iLowerLeftLonInPixels, f.iLowerLeftLatInPixels);
    const SINT b = outcode_pixels(map, f.iUpperRightLonInPixels, f.iUpperRightLatInPixels);
    if ((a | b) == 0) return ACCEPT;
    return (a & b) != 0 ? REJECT : PARTLY;
}

SINT ch2_CheckBoundBoxInMeters(const MAPCONTEXT2* map, SLONG west, SLONG south, SLONG east,
                               SLONG north) {
    const SLONG box[4] = {west, south, east, north};
    const POINT& lb = map->sMapView.sLeftBottomInMM;
    const POINT& rt = map->sMapView.sRightTopInMM;
    const SLONG rect[4] = {lb.x, lb.y, rt.x, rt.y};
    return ch2_boxes_in_metres(box, rect);
}

// View pixels of a point in metres: metres, absolute pixels, view pixels.
void view_pixels(const MAPCONTEXT2* map, FEATUREINFO2* f) {
    POINT abs{0, 0}, view{0, 0};
    ch2_MeterToPixel(map, {f->lLongitudeCoordinates, f->lLatitudeCoordinates}, &abs);
    ch2_RelativePixels(map, abs, &view);
    f->lxViewCoordinates = view.x;
    f->lyViewCoordinates = view.y;
}

SINT ch2_PointWithoutFilter(const MAPCONTEXT2* map, FEATUREINFO2* f) {
    view_pixels(map, f);
    return ACCEPT;
}

SINT ch2_PointWithinView(const MAPCONTEXT2* map, FEATUREINFO2* f) {
    if (!ch2_point_in_view_metres(map, f->lLongitudeCoordinates, f->lLatitudeCoordinates))
        return REJECT;
    view_pixels(map, f);
    return ACCEPT;
}

// The filters a call's flags choose.
struct FILTERS {
    const MAPCONTEXT2* map;
    SINT flags;
    bool view() const { return (flags & CH2_FILTER_VIEW) != 0; }
    SINT zoom(const FEATUREINFO2& f) const {
        return (flags & CH2_FILTER_ZOOM) != 0 ? ch2_WithinZoomRange(map, f) : ch2_NoFilter();
    }
    SINT pixel_box(const FEATURECONTEXT2& f) const {
        return view() ? ch2_CheckBoundBoxInPixels(map, f) : ch2_NoFilter();
    }
    SINT metre_box(const FEATURECONTEXT2& f) const {
        if (!view()) return ch2_NoFilter();
        return ch2_CheckBoundBoxInMeters(map, f.iLowerLeftLonInPixels, f.iLowerLeftLatInPixels,
                                         f.iUpperRightLonInPixels, f.iUpperRightLatInPixels);
    }
    SINT point(FEATUREINFO2* f) const {
        return view() ? ch2_PointWithinView(map, f) : ch2_PointWithoutFilter(map, f);
    }
};

class READER {
  public:
    READER(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* f, SINT flags)
        : map_(map), layer_(layer), f_(f), rc_(&map->sRecordContext),
          c_(&rc_->sChartContext), filters_{map, flags},
          guard_(map->sMapHeader.iChartDeviceId, &layer->sFeatureWalk) {}

    ERRORCODE run() {
        for (;;) {
            if (f_->bIsFeatureRecord) {
                if (!next_record()) return end_of_features();
            } else {
                SetRecordPointer(c_, layer_->ulAddressOfNextFeature);
            }
            switch (dispatch()) {
            case STEP::Deliver:
                return deliver();
            case STEP::Skip:
                f_->bIsFeatureRecord = TRUE;
                layer_->ulAddressOfNextFeature = rc_->ulNextRecordAddress;
                break;
            case STEP::Next:
                break;
            }
        }
    }

  private:
    // Deliver the feature, skip the rest of the record, or go on with the
    // next record (a group's choice is made).
    enum class STEP { Deliver, Skip, Next };

    MAPCONTEXT2* map_;
    LAYERCONTEXT2* layer_;
    FEATURECONTEXT2* f_;
    RECORDCONTEXT2* rc_;
    CHARTCONTEXT2* c_;
    FILTERS filters_;
    CHAIN_GUARD guard_;

    ERRORCODE end_of_features() {
        layer_->usCurrentState = LAYERSTATE_ENDOF_LAYER2;
        return CH2_WARN_END_OF_FEATURES;
    }

    // Reads the next valid record's header; false at the end of the chain
    // (a type-0 record, or a chain that loops).
    bool next_record() {
        for (;;) {
            if (!guard_.step(layer_->ulAddressOfNextFeature)) return false;
            SetRecordContext(c_, map_->sMapHeader.iChartDeviceId, layer_->ulAddressOfNextFeature);
            SetRecordReadingType(c_, 3);
            const SINT type = GetRecordTypeAndLength(rc_);
            layer_->ulAddressOfNextFeature = rc_->ulNextRecordAddress;
            if (IsRecordDeleted(rc_)) continue;
            f_->usRecordTypeOfFeature = static_cast<UINT16>(type);
            f_->sFeatureRecordInfo.bGroupFlag =
                (rc_->usRecordType & CH2_HDR_GROUP) != 0 ? TRUE : FALSE;
            return type != CH2_REC_LINK;
        }
    }

    UINT32 width_value() { return ch2_ReadNumberOfLineSegments(rc_); }

    void read_zoom() {
        const UCHAR z = static_cast<UCHAR>(ch2_ReadByte(c_));
        f_->sFeatureRecordInfo.cMinZoomLevel = static_cast<SCHAR>(z >> 4);
        f_->sFeatureRecordInfo.cMaxZoomLevel = static_cast<SCHAR>(z & 0x0F);
    }

    void read_object() { f_->sFeatureRecordInfo.ucS57Type = static_cast<UCHAR>(ch2_ReadByte(c_)); }

    void read_attributes() {
        const UINT32 n = width_value();
        f_->usLengthOfAttributeData = static_cast<UINT16>(std::min<UINT32>(n, 0xFFFF));
        f_->ulAddressOfStartOfAttributes = c_->Address;
        MoveRecordPointer(c_, static_cast<SLONG>(n));
    }

    void skip_pointer_list() {
        const UINT32 n = width_value();
        MoveRecordPointer(c_, static_cast<SLONG>(n * 4u));
    }

    void read_card_box() {
        const CHARTVIEW2& v = map_->sChartView;
        UINT32 w[4];
        for (UINT32& x : w)
            x = static_cast<UINT32>(ch2_ReadWord(c_));
        f_->iLowerLeftLonInPixels = pixel_of(v, w[0], v.ulViewOrigX);
        f_->iLowerLeftLatInPixels = pixel_of(v, w[1], v.ulViewOrigY);
        f_->iUpperRightLonInPixels = pixel_of(v, w[2], v.ulViewOrigX);
        f_->iUpperRightLatInPixels = pixel_of(v, w[3], v.ulViewOrigY);
    }

    void read_metre_box() {
        const SLONG e = static_cast<SLONG>(ch2_ReadLong(c_));
        const SLONG n = static_cast<SLONG>(ch2_ReadLong(c_));
        const UINT32 width = static_cast<UINT32>(ch2_ReadWord(c_));
        const UINT32 height = static_cast<UINT32>(ch2_ReadWord(c_));
        f_->slLowerLeftLonInMercatorMeters = e;
        f_->slLowerLeftLatInMercatorMeters = n;
        f_->iLowerLeftLonInPixels = e;
        f_->iLowerLeftLatInPixels = n;
        f_->iUpperRightLonInPixels = static_cast<SINT>(static_cast<UINT32>(e) + width);
        f_->iUpperRightLatInPixels = static_cast<SINT>(static_cast<UINT32>(n) + height);
    }

    // After a member: where the next call continues, and whether the record
    // is done. A member that runs past its record's end, or whose counts
    // wrap the address round, is damaged: false, and the record ends
    // without it.
    bool member_done(UINT32 start) {
        if (c_->Address < start || c_->Address > rc_->ulNextRecordAddress) return false;
        layer_->ulAddressOfNextFeature = c_->Address;
        f_->bIsFeatureRecord = IsEndOfRecord(rc_);
        return true;
    }

    STEP group() {
        UINT32 skip = 0;
        SINT result = ACCEPT;
        if ((rc_->usRecordType & CH2_HDR_DEPTH_UNIT_MASK) == 0) {
            read_card_box();
            skip = ch2_ReadLong(c_);
            result = filters_.pixel_box(*f_);
        } else {
            SLONG box[4];
            for (SLONG& x : box)
                x = static_cast<SLONG>(ch2_ReadLong(c_));
            f_->iLowerLeftLonInPixels = box[0];
            f_->iLowerLeftLatInPixels = box[1];
            f_->iUpperRightLonInPixels = box[2];
            f_->iUpperRightLatInPixels = box[3];
            skip = ch2_ReadLong(c_);
            result = filters_.metre_box(*f_);
        }
        if (result == REJECT) layer_->ulAddressOfNextFeature = skip;
        return STEP::Next;
    }

    STEP single_line_or_area() {
        read_card_box();
        read_object();
        read_zoom();
        if (filters_.pixel_box(*f_) == REJECT || filters_.zoom(f_->sFeatureRecordInfo) != ACCEPT)
            return STEP::Skip;
        read_attributes();
        f_->ulVectorOrRelationDataAddress = c_->Address;
        f_->bIsFeatureRecord = TRUE;
        return STEP::Deliver;
    }

    // Members of line and area records: zoom (when each member has one),
    // attributes, the pointer list and, for areas, the second list.
    STEP line_members(bool own_zoom, bool areas) {
        while (NotEndOfRecord(rc_)) {
            const UINT32 start = c_->Address;
            if (own_zoom) read_zoom();
            read_attributes();
            f_->ulVectorOrRelationDataAddress = c_->Address;
            skip_pointer_list();
            if (areas) skip_pointer_list();
            if (!member_done(start)) return STEP::Skip;
            if (!own_zoom || filters_.zoom(f_->sFeatureRecordInfo) != REJECT) return STEP::Deliver;
        }
        return STEP::Skip;
    }

    STEP multiple_lines(bool areas, bool record_zoom) {
        if (f_->bIsFeatureRecord) {
            read_card_box();
            read_object();
            if (record_zoom) read_zoom();
            if (filters_.pixel_box(*f_) == REJECT) return STEP::Skip;
            if (record_zoom && filters_.zoom(f_->sFeatureRecordInfo) != ACCEPT) return STEP::Skip;
        }
        return line_members(!record_zoom, areas);
    }

    STEP position_point() {
        FEATUREINFO2& i = f_->sFeatureRecordInfo;
        i.lLongitudeCoordinates = static_cast<SLONG>(ch2_ReadLong(c_));
        i.lLatitudeCoordinates = static_cast<SLONG>(ch2_ReadLong(c_));
        if (filters_.point(&i) != ACCEPT) return STEP::Skip;
        f_->bIsFeatureRecord = TRUE;
        return STEP::Deliver;
    }

    STEP single_point(bool sounding) {
        read_object();
        read_zoom();
        if (filters_.zoom(f_->sFeatureRecordInfo) != ACCEPT) return STEP::Skip;
        read_attributes();
        f_->ulVectorOrRelationDataAddress = c_->Address;
        if (sounding)
            f_->sFeatureRecordInfo.fValue =
                ch2_SoundingValue(static_cast<UINT16>(ch2_ReadWord(c_)));
        return position_point();
    }

    // Whether a point lies east of the view's east edge: members are stored
    // west to east, so the rest of the record lies east too.
    bool east_of_view(SLONG x) const {
        const POINT& lb = map_->sMapView.sLeftBottomInMM;
        const POINT& rt = map_->sMapView.sRightTopInMM;
        return (ch2_outcode_in_metres(x, rt.y, lb.x, lb.y, rt.x, rt.y) & 4) != 0;
    }

    STEP point_members(SINT type) {
        FEATUREINFO2& i = f_->sFeatureRecordInfo;
        while (NotEndOfRecord(rc_)) {
            const UINT32 start = c_->Address;
            if (type == CH2_REC_POINTS) read_object();
            if (type != CH2_REC_SOUNDINGS) {
                read_attributes();
                f_->ulVectorOrRelationDataAddress = c_->Address;
            } else {
                i.fValue = ch2_SoundingValue(static_cast<UINT16>(ch2_ReadWord(c_)));
            }
            const UINT32 east = static_cast<UINT32>(ch2_ReadWord(c_));
            const UINT32 north = static_cast<UINT32>(ch2_ReadWord(c_));
            i.lLongitudeCoordinates =
                static_cast<SLONG>(static_cast<UINT32>(f_->slLowerLeftLonInMercatorMeters) + east);
            i.lLatitudeCoordinates =
                static_cast<SLONG>(static_cast<UINT32>(f_->slLowerLeftLatInMercatorMeters) + north);
            if (!member_done(start)) return STEP::Skip;
            const SINT r = f_->bCheckWithinView && filters_.view()
                               ? ch2_PointWithinView(map_, &i)
                               : ch2_PointWithoutFilter(map_, &i);
            if (r == ACCEPT) return STEP::Deliver;
            if (east_of_view(i.lLongitudeCoordinates)) break;
        }
        return STEP::Skip;
    }

    STEP multiple_points(SINT type) {
        if (f_->bIsFeatureRecord) {
            read_metre_box();
            if (type != CH2_REC_POINTS) read_object();
            read_zoom();
            if (type == CH2_REC_SOUNDINGS) {
                read_attributes();
                f_->ulVectorOrRelationDataAddress = c_->Address;
            }
            f_->bCheckWithinView = TRUE;
            if (filters_.zoom(f_->sFeatureRecordInfo) != ACCEPT) return STEP::Skip;
            const SINT box = filters_.metre_box(*f_);
            if (box == REJECT) return STEP::Skip;
            if (box == ACCEPT) f_->bCheckWithinView = FALSE;
        }
        return point_members(type);
    }

    STEP relation() {
        read_object();
        read_attributes();
        f_->ulVectorOrRelationDataAddress = c_->Address;
        const UINT32 end = rc_->ulNextRecordAddress;
        f_->usLengthOfRelationData =
            end > c_->Address ? static_cast<UINT16>(std::min<UINT32>(end - c_->Address, 0xFFFF))
                              : 0;
        f_->bIsFeatureRecord = TRUE;
        return STEP::Deliver;
    }

    STEP dispatch() {
        switch (f_->usRecordTypeOfFeature) {
        case CH2_REC_SPATIAL_GROUP:
            return group();
        case CH2_REC_LINE_OR_AREA:
        case CH2_REC_LINE_OR_AREA_2:
            return single_line_or_area();
        case CH2_REC_AREAS:
            return multiple_lines(true, false);
        case CH2_REC_AREAS_ONE_ZOOM:
            return multiple_lines(true, true);
        case CH2_REC_LINES:
            return multiple_lines(false, false);
        case CH2_REC_LINES_ONE_ZOOM:
            return multiple_lines(false, true);
        case CH2_REC_POINT:
            return single_point(false);
        case CH2_REC_SOUNDING:
            return single_point(true);
        case CH2_REC_POINTS:
        case CH2_REC_POINTS_ONE_CLASS:
        case CH2_REC_SOUNDINGS:
            return multiple_points(f_->usRecordTypeOfFeature);
        case CH2_REC_RELATION:
            return relation();
        default:
            return STEP::Skip;
        }
    }

    ERRORCODE deliver() {
        const UCHAR code = f_->sFeatureRecordInfo.ucS57Type;
        f_->sAttributesPresentMask = layer_->sLayerInformation.sAttributesPresentMask[code];
        f_->ucUnitOfMeasure = layer_->ucUnitOfMeasure;
        return GP_OK;
    }
};

} // namespace

FLOAT ch2_SoundingValue(UINT16 usWord) {
    static constexpr double kScale[4] = {0.1, 1.0, 10.0, 100.0};
    SINT v = usWord & 0x3FFF;
    if (v >= 0x2000) v -= 0x4000;
    return ch2_single(v * kScale[usWord >> 14]);
}

UINT32 ch2_ReadNumberOfLineSegments(RECORDCONTEXT2* pRecord) {
    CHARTCONTEXT2* c = &pRecord->sChartContext;
    SetRecordReadingType(c, 3);
    switch (pRecord->ucNoOfBytesForLengthsWithinRecord) {
    case 1:
        return static_cast<UINT32>(ch2_ReadByte(c));
    case 2:
        return static_cast<UINT32>(ch2_ReadWord(c));
    default:
        return ch2_ReadLong(c);
    }
}

ERRORCODE ch2_GetFeature(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature,
                         SINT iFlags) {
    switch (pLayer->usCurrentState) {
    case LAYERSTATE_NONESPECIFIED2:
        return CH2_ERR_NO_LAYER;
    case LAYERSTATE_ENDOF_LAYER2:
        // Past the chain's end lies whatever follows on the card: a walk
        // that has ended stays ended until the layer is read again.
        return CH2_WARN_END_OF_FEATURES;
    case LAYERSTATE_LAYERSPECIFIED2:
        pLayer->ulAddressOfNextFeature = pLayer->sLayerInformation.ulAddressOfFirstFeatureRecord;
        pFeature->bIsFeatureRecord = TRUE;
        break;
    default:
        break;
    }
    pLayer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
    return READER(pMap, pLayer, pFeature, iFlags).run();
}

ERRORCODE ch2_GetRelationData(SINT iChartId, FEATURECONTEXT2* pFeature, RELATIONDATA2* pData,
                              SINT iFirst) {
    if (pFeature->usRecordTypeOfFeature != CH2_REC_RELATION) return CH2_ERR_NOT_RELATION;
    pData->iCount = 0;
    CHARTCONTEXT2 c;
    SetRecordContext(&c, iChartId,
                     iFirst == 1 ? pFeature->ulVectorOrRelationDataAddress : pData->ulNextAddress);
    SetRecordReadingType(&c, 3);
    const U64 end = static_cast<U64>(pFeature->ulVectorOrRelationDataAddress) +
                    pFeature->usLengthOfRelationData;
    // An entry is 5 bytes: one cut by the end of the data is not read.
    while (static_cast<U64>(c.Address) + 5 <= end &&
           c.Address >= pFeature->ulVectorOrRelationDataAddress) {
        RELATIONENTRY2& e = pData->sEntry[pData->iCount];
        e.ucCode = static_cast<UCHAR>(ch2_ReadByte(&c));
        e.ulValue = ch2_ReadLong(&c);
        pData->ulNextAddress = c.Address;
        if (++pData->iCount == CH2_RELATION_ENTRIES) return CH2_WARN_BUFFER_FULL;
    }
    pData->ulNextAddress = c.Address;
    return GP_OK;
}

ERRORCODE ch_ResetFeatureContext(FEATURECONTEXT2* pFeature) {
    FEATUREINFO2& i = pFeature->sFeatureRecordInfo;
    i.cMinZoomLevel = i.cMaxZoomLevel = 0;
    i.ucS57Type = 0;
    i.lLatitudeCoordinates = i.lLongitudeCoordinates = 0;
    i.lxViewCoordinates = i.lyViewCoordinates = 0;
    i.fValue = 0;
    pFeature->usRecordTypeOfFeature = 0;
    pFeature->ulVectorOrRelationDataAddress = 0;
    pFeature->usLengthOfAttributeData = 0;
    pFeature->ulAddressOfStartOfAttributes = 0;
    return GP_OK;
}
