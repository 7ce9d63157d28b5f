#!/usr/bin/env python3
"""Writes the small damaged drawing files of this folder and expected.txt
(file name, then the reader's result code). Run it from this folder to
regenerate them; the drawing file test opens every file listed."""
import struct

def header(count, version=12, version2=12, header_length=326, magic=b'QDVk'):
    h = magic + struct.pack('<ihhh', count, version, version2, header_length)
    h += struct.pack('<hhhh', 0, 0, 640, 480)
    stored = bytearray(304)
    stored[1] = 2           # straightKind
    stored[287:289] = struct.pack('<h', 100)  # previewZoom
    stored[291:294] = bytes([2, 3, 5])        # equation forms
    return h + bytes(stored)

def obj_header(kind, type_id, payload_len, ref_count, construction=0, defined=1,
               label=b'A', header_length=116, record_length=None):
    if record_length is None:
        record_length = 116 + payload_len + 2 * ref_count
    h = struct.pack('<hih', type_id, record_length, header_length)
    h += struct.pack('<hhhh', 0, 0, 4, 4)
    h += struct.pack('<h', ref_count) + bytes(4)
    h += struct.pack('<hhh', 0, 0, 10)
    h += bytes([kind, 8, construction, 1, 0, 0, 0, defined])
    h += struct.pack('<f', 0.0) + bytes([0])
    h += label.ljust(33, b'\0') + bytes(39) + struct.pack('<h', 0) + bytes([0])
    assert len(h) == 116
    return h

def point(x=1.0, y=2.0, label=b'A'):
    return obj_header(1, 3, 12, 0, label=label) + struct.pack('<ffhh', x, y, 9, 6)

def segment(parents, straight_kind=2):
    payload = struct.pack('<ffffdhhBB', 0, 0, 5, 5, 0.25, 6, 6, 0, straight_kind)
    return (obj_header(2, 10, len(payload), len(parents), construction=2, label=b's') + payload +
            b''.join(struct.pack('<h', p) for p in parents))

def unknown(kind, x, length=4, body=b'\0\0\0\0'):
    payload = struct.pack('<hh', length, x) + body
    return obj_header(kind, 2, len(payload), 0, label=b'') + payload

def midpoint(segment_no, label=b'M'):
    return (obj_header(1, 7, 12, 1, construction=1, label=label) + struct.pack('<ffhh', 2.5, 2.5, 9, 6) +
            struct.pack('<h', segment_no))

def ext(tag, body):
    return struct.pack('<hi', tag, len(body)) + body

def caption(n, text=b''):
    payload = struct.pack('<hhh', 4, 4, n) + text
    return obj_header(0, 15, len(payload), 0) + payload

def measurement(name=b'', label=b'', suffix=b'', label_len=None):
    ll = len(label) if label_len is None else label_len
    payload = struct.pack('<hhBBB', 4, 4, 1, 0, 1) + bytes([len(name)]) + name + bytes([ll]) + label
    payload += bytes([len(suffix)]) + suffix
    return obj_header(0, 29, len(payload), 2, construction=22) + payload + struct.pack('<hh', 1, 2)

def calculation(k):
    payload = struct.pack('<hhBBB', 4, 4, 12, 0, 1) + b'\0\0\0' + struct.pack('<hhBh', 0, 0, 0, k)
    return obj_header(0, 29, len(payload), 0, construction=22) + payload

def table(columns, rows, cells_size, descriptor_parent=1):
    fields = struct.pack('<hhhhB', 40, 14, columns, rows, 0) + bytes(4) + struct.pack('<i', cells_size)
    fields += b''.join(b'm'.ljust(32, b'\0') for _ in range(columns))
    cells = bytearray(max(cells_size, 0))
    for c in range(columns):
        if 5 * c + 2 <= len(cells):
            cells[5 * c:5 * c + 2] = struct.pack('<h', descriptor_parent)
    payload = struct.pack('<i', len(fields)) + fields + bytes(cells)
    return obj_header(4, 18, len(payload), 1, construction=27) + payload + struct.pack('<h', 1)

def button(count, point_no=1, path_no=2):
    fields = struct.pack('<Bh', 3, count) + bytes(4) + struct.pack('<h', 0)
    for _ in range(max(count, 0)):
        fields += struct.pack('<iihhhBB', point_no, path_no, 0, 0, 30, 1, 0)
    payload = struct.pack('<i', len(fields)) + fields
    return obj_header(7, 19, len(payload), 2, construction=28) + payload + struct.pack('<hh', 1, 2)

def interior(n, vertices):
    payload = struct.pack('<h', n) + struct.pack('<ff', 0.5, 0) + vertices
    return obj_header(5, 11, len(payload), 0, construction=18) + payload

def picture(d, data=b''):
    payload = bytes([2]) + struct.pack('<ihhhi', 1, 0, 0, 0, d) + bytes([0]) + b'Paint'.ljust(33, b'\0') + data
    return obj_header(8, 21, len(payload), 0) + payload

def locus(traced):
    payload = struct.pack('<hhBB', traced, 100, 0, 1)
    return obj_header(15, 39, len(payload), 1, construction=63) + payload + struct.pack('<h', 1)

def end_record(left_out):
    return struct.pack('<hih', 0, 116, 116) + bytes(8) + struct.pack('<h', left_out) + bytes(10) + bytes([255]) + bytes(87)

def swap16(v):
    return struct.pack('>h', v)

two_points = point(label=b'A') + point(3, 4, label=b'B')
good_one = header(1) + point()

cases = [
    ('empty.qdv', b'', -110),
    ('magic_only.qdv', b'QDVk', -110),
    ('version_13.qdv', header(0, version=13, version2=13), -115),
    ('version_7.qdv', header(0, version=7, version2=7), -115),
    # Older and big-endian layouts: an empty drawing reads; a header that
    # ends early does not; the object count is tested before anything else.
    ('windows_version_9.qdv', b'QDVk' + struct.pack('<ihh', 0, 9, 9) + bytes(170 - 12), 0),
    ('windows_version_9_truncated_header.qdv', b'QDVk' + struct.pack('<ihh', 0, 9, 9) + bytes(100), -110),
    ('big_endian_version_12.qdv', b'QDVk' + struct.pack('>ihh', 0, 12, 12) + bytes(354), 0),
    ('big_endian_version_12_truncated_header.qdv', b'QDVk' + struct.pack('>ihh', 0, 12, 12) + bytes(318), -110),
    ('big_endian_too_many_objects.qdv', b'QDVk' + struct.pack('>ihh', 16351, 12, 12) + bytes(354), 22),
    ('big_endian_version_10.qdv', b'QDVk' + struct.pack('>ihh', 0, 10, 10) + bytes(318), -115),
    ('too_many_objects.qdv', header(16351), 22),
    ('negative_object_count.qdv', header(-1), -110),
    ('truncated_header.qdv', header(0)[:200], -110),
    ('header_length_backwards.qdv', header(1, header_length=10) + point(), -110),
    ('header_length_beyond_file.qdv', header(0, header_length=30000), -110),
    ('truncated_point.qdv', (header(1) + point())[:-5], -110),
    ('missing_records.qdv', header(3) + point(), -110),
    ('kind_6.qdv', header(1) + obj_header(6, 2, 0, 0), -110),
    ('parent_names_no_object.qdv', header(3) + two_points + segment([1, 5]), -110),
    ('parent_number_zero.qdv', header(3) + two_points + segment([0, 1]), -110),
    ('parent_names_itself.qdv', header(3) + two_points + segment([3, 1]), -110),
    ('end_record_wrong_count.qdv', header(4) + two_points + end_record(1), -110),
    ('unknown_kind_must_understand.qdv', header(1) + unknown(20, 1), -115),
    ('unknown_kind_negative_length.qdv', header(1) + unknown(20, 0, length=-4), -110),
    ('unknown_kind_dropped.qdv', header(3) + unknown(20, 0) + point() + point(label=b'C'), -113),
    ('unknown_kind_with_dependants.qdv', header(5) + unknown(20, 0) + point() + segment([1, 2]) + midpoint(3) +
     point(7, 8, label=b'C'), -113),
    ('left_out_parents.qdv', header(3) + point(label=b'B') + segment([-1, 1]) + button(1, point_no=-1, path_no=2), 0),
    ('mac_only_kind_dropped.qdv', header(2) + point() + unknown(9, 0), -111),
    ('bad_type_id.qdv', header(1) + obj_header(1, 99, 12, 0) + struct.pack('<ffhh', 0, 0, 9, 6), -110),
    ('bad_construction.qdv', header(1) + obj_header(1, 3, 12, 0, construction=200) + struct.pack('<ffhh', 0, 0, 9, 6), -110),
    ('bad_straight_kind.qdv', header(3) + two_points + segment([1, 2], straight_kind=7), -110),
    ('short_record_length.qdv', header(1) + obj_header(1, 3, 12, 0, record_length=120) + struct.pack('<ffhh', 0, 0, 9, 6), -110),
    ('short_object_header.qdv', header(1) + obj_header(1, 3, 12, 0, header_length=50) + struct.pack('<ffhh', 0, 0, 9, 6), -110),
    ('caption_negative_length.qdv', header(1) + caption(-2), -110),
    ('caption_longer_than_file.qdv', header(1) + caption(500, b'abc'), -110),
    ('measurement_label_251.qdv', header(3) + two_points + measurement(label=b'x' * 251), -110),
    ('calculation_negative_keys.qdv', header(1) + calculation(-1), -110),
    ('calculation_keys_beyond_file.qdv', header(1) + calculation(30000), -110),
    ('table_cells_too_small.qdv', header(4) + two_points + measurement() + table(2, 3, 10), -110),
    ('table_columns_beyond_fields.qdv', header(4) + two_points + measurement() + table(2, 3, 40)[:0] +
     obj_header(4, 18, 21, 1, construction=27) + struct.pack('<i', 17) + struct.pack('<hhhhB', 1, 1, 300, 1, 0) +
     bytes(4) + struct.pack('<i', 0) + struct.pack('<h', 1), -110),
    ('table_column_names_bad_parent.qdv', header(4) + two_points + measurement() + table(2, 3, 40, descriptor_parent=9), -110),
    ('button_too_many_entries.qdv', header(3) + two_points + button(11), -110),
    ('button_entry_names_no_object.qdv', header(3) + two_points + button(1, point_no=7), -110),
    ('interior_vertices_beyond_file.qdv', header(1) + interior(30000, b''), -110),
    ('interior_negative_vertices.qdv', header(1) + interior(-3, b''), -110),
    ('picture_negative_size.qdv', header(1) + picture(-1), -110),
    ('picture_size_beyond_file.qdv', header(1) + picture(100000, b'abc'), -110),
    ('locus_traces_no_object.qdv', header(2) + point() + locus(9), -110),
    ('extension_must_understand.qdv', good_one + ext(500, b'x'), -115),
    ('extension_truncated_body.qdv', good_one + struct.pack('<hi', 2000, 8) + struct.pack('<i', 1), -3),
    ('extension_ends_after_tag.qdv', good_one + struct.pack('<h', 2001), -3),
    ('extension_negative_length.qdv', good_one + struct.pack('<hi', 3000, -5), -3),
    ('extension_notice_1500.qdv', good_one + ext(1500, b'N'), 0),
    ('extension_unknown_3000.qdv', good_one + ext(3000, b'abcdef'), 0),
    ('selection_names_no_object.qdv', good_one + ext(2000, struct.pack('<iii', 7, -1, 0)), 0),
    ('ends_after_objects.qdv', good_one, 0),
    ('valid_mix.qdv', header(9) + two_points + segment([1, 2]) + measurement(b'AB = ', b'AB = ', b' cm') +
     table(1, 2, 15) + button(1) + picture(3, b'abc') + caption(3, b'abc') +
     interior(3, struct.pack('<ffffff', 0, 0, 10, 0, 0, 10)) + ext(2000, struct.pack('<ii', 1, 3)), 0),
]

with open('expected.txt', 'w') as manifest:
    manifest.write('# file  result code of the drawing reader\n')
    for name, data, code in cases:
        with open(name, 'wb') as f:
            f.write(data)
        manifest.write(f'{name} {code}\n')
