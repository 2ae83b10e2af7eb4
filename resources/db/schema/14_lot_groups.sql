-- Lot groups: the bought lots of one food, supplier and number that have
-- placement totals, one row per group. The storage list pages through the
-- groups by their earliest expiry and food name, and counts them, from these
-- rows instead of grouping every lot at each call. `earliest_expiry` is the
-- earliest expiry of the group's lots as text (the empty text of a lot
-- without expiry comes first), `food_name` the name of their food,
-- `received` what its lots received, `short_lots` how many of them await
-- storage (received passes what is placed by more than the placement
-- tolerance). What the storage tab shows of a group and its search looks
-- at: `shown_expiry` the earliest expiry that is not empty (NULL when
-- none), `placed` what its lots' open placements hold, `unit_of_measure_id`
-- the unit of the first incoming movement of its first lot as the list's
-- rows come (by expiry, then by the name of the unit holding them, a lot
-- without a placement first, then by lot). A storage unit renamed later
-- leaves that choice as it was until the group changes again; it differs
-- only for a group of lots of one expiry received in different units.
-- `first_lot_id` is the least id of the group's lots: the group's own id,
-- which keys its kept search text (db/list_search_index.hpp).
--
-- Kept by the triggers below in the same transaction as every change of the
-- placement totals, of a lot's food, supplier, number, type or expiry and of
-- a food's name, always recomputed from the rows with the view's own
-- statement, so a row equals what grouping the lots gives.
--
-- A file made before the template held these rows, or that holds them in an
-- earlier shape, gets them when it is opened: this text runs again there,
-- hence the drops of the earlier shape first and the filling at the end.
DROP TRIGGER IF EXISTS lot_placement_totals_group_after_insert;
DROP TRIGGER IF EXISTS lot_placement_totals_group_after_delete;
DROP TRIGGER IF EXISTS lot_placement_totals_group_after_update;
DROP TRIGGER IF EXISTS lots_group_after_update;
DROP TRIGGER IF EXISTS lots_group_after_delete;
DROP TRIGGER IF EXISTS foods_group_after_update;
DROP VIEW IF EXISTS lot_groups_by_rows;
DROP VIEW IF EXISTS lot_group_of_lot;
DROP TABLE IF EXISTS lot_groups;

CREATE TABLE lot_groups (
    food_id     INTEGER NOT NULL,
    supplier_id INTEGER NOT NULL,
    number      TEXT    NOT NULL,
    earliest_expiry TEXT NOT NULL,
    shown_expiry TEXT,
    food_name   TEXT    NOT NULL,
    received    REAL    NOT NULL,
    placed      REAL    NOT NULL,
    short_lots  INTEGER NOT NULL,
    unit_of_measure_id INTEGER,
    first_lot_id INTEGER NOT NULL,
    PRIMARY KEY (food_id, supplier_id, number)
) WITHOUT ROWID;

-- The listed groups (what their lots received is not 0), and the groups
-- with a lot awaiting storage, in the storage list's order. The entries
-- carry the whole order, the filtered columns and what the search looks at,
-- so a window, however deep, and its count read the index alone: without
-- them SQLite looks up every row to sort it or to test it again.
CREATE INDEX idx_lot_groups_listed
    ON lot_groups(earliest_expiry, food_name, number, food_id, supplier_id, received, shown_expiry, placed,
                  unit_of_measure_id) WHERE received <> 0;
CREATE INDEX idx_lot_groups_awaiting
    ON lot_groups(earliest_expiry, food_name, number, food_id, supplier_id, received, short_lots, shown_expiry, placed,
                  unit_of_measure_id) WHERE short_lots > 0;
-- The listed groups and those awaiting storage of one supplier, for a
-- search that finds suppliers by name; each entry carries the filtered
-- columns, so that counting them reads the index alone.
CREATE INDEX idx_lot_groups_supplier ON lot_groups(supplier_id, received) WHERE received <> 0;
CREATE INDEX idx_lot_groups_supplier_awaiting ON lot_groups(supplier_id, received, short_lots) WHERE short_lots > 0;
-- The kept search text of a group is keyed by its first lot.
CREATE INDEX idx_lot_groups_first_lot ON lot_groups(first_lot_id);

-- The tolerance is the program's placement tolerance.
CREATE VIEW lot_groups_by_rows AS
    SELECT l.food_id, l.supplier_id, l.number, MIN(l.expiration_date) AS earliest_expiry,
           MIN(NULLIF(l.expiration_date, '')) AS shown_expiry, f.name AS food_name,
           SUM(p.received) AS received, TOTAL(p.placed) AS placed,
           SUM(p.received > p.placed AND p.received > p.placed + 0.000001) AS short_lots,
           (SELECT im.unit_of_measure_id FROM lots u JOIN lot_placement_totals up ON up.lot_id = u.id
              JOIN inventory_movements im ON im.lot_id = u.id AND im.movement_type = 'incoming'
             WHERE u.food_id = l.food_id AND u.supplier_id = l.supplier_id AND u.number = l.number
               AND u.lot_type = 'incoming'
             ORDER BY u.expiration_date,
                      (SELECT MIN(su.name) FROM lot_storage ls JOIN storage_units su ON su.id = ls.storage_unit_id
                        WHERE ls.lot_id = u.id AND ls.end_date IS NULL), u.id, im.id
             LIMIT 1) AS unit_of_measure_id, MIN(l.id) AS first_lot_id
      FROM lots l JOIN foods f ON f.id = l.food_id JOIN lot_placement_totals p ON p.lot_id = l.id
     WHERE l.lot_type = 'incoming'
     GROUP BY l.food_id, l.supplier_id, l.number;

-- The same row for the group of one lot (`lot_id`), by that lot's key: a
-- trigger that knows only the lot reads its group without grouping them all.
CREATE VIEW lot_group_of_lot AS
    SELECT k.id AS lot_id, l.food_id, l.supplier_id, l.number, MIN(l.expiration_date) AS earliest_expiry,
           MIN(NULLIF(l.expiration_date, '')) AS shown_expiry, f.name AS food_name, SUM(p.received) AS received,
           TOTAL(p.placed) AS placed, SUM(p.received > p.placed AND p.received > p.placed + 0.000001) AS short_lots,
           (SELECT im.unit_of_measure_id FROM lots u JOIN lot_placement_totals up ON up.lot_id = u.id
              JOIN inventory_movements im ON im.lot_id = u.id AND im.movement_type = 'incoming'
             WHERE u.food_id = k.food_id AND u.supplier_id = k.supplier_id AND u.number = k.number
               AND u.lot_type = 'incoming'
             ORDER BY u.expiration_date,
                      (SELECT MIN(su.name) FROM lot_storage ls JOIN storage_units su ON su.id = ls.storage_unit_id
                        WHERE ls.lot_id = u.id AND ls.end_date IS NULL), u.id, im.id
             LIMIT 1) AS unit_of_measure_id, MIN(l.id) AS first_lot_id
      FROM lots k
      JOIN lots l ON l.food_id = k.food_id AND l.supplier_id = k.supplier_id AND l.number = k.number
      JOIN foods f ON f.id = l.food_id JOIN lot_placement_totals p ON p.lot_id = l.id
     WHERE l.lot_type = 'incoming'
     GROUP BY k.id;

CREATE TRIGGER lot_placement_totals_group_after_insert AFTER INSERT ON lot_placement_totals
BEGIN
    DELETE FROM lot_groups
     WHERE (food_id, supplier_id, number) = (SELECT food_id, supplier_id, number FROM lots WHERE id = NEW.lot_id);
    INSERT INTO lot_groups (food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed,
                            short_lots, unit_of_measure_id, first_lot_id)
        SELECT food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed, short_lots,
               unit_of_measure_id, first_lot_id FROM lot_group_of_lot
         WHERE lot_id = NEW.lot_id;
END;

CREATE TRIGGER lot_placement_totals_group_after_delete AFTER DELETE ON lot_placement_totals
BEGIN
    DELETE FROM lot_groups
     WHERE (food_id, supplier_id, number) = (SELECT food_id, supplier_id, number FROM lots WHERE id = OLD.lot_id);
    INSERT INTO lot_groups (food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed,
                            short_lots, unit_of_measure_id, first_lot_id)
        SELECT food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed, short_lots,
               unit_of_measure_id, first_lot_id FROM lot_group_of_lot
         WHERE lot_id = OLD.lot_id;
END;

CREATE TRIGGER lot_placement_totals_group_after_update AFTER UPDATE ON lot_placement_totals
BEGIN
    DELETE FROM lot_groups
     WHERE (food_id, supplier_id, number) IN (SELECT food_id, supplier_id, number FROM lots
                                               WHERE id IN (OLD.lot_id, NEW.lot_id));
    INSERT INTO lot_groups (food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed,
                            short_lots, unit_of_measure_id, first_lot_id)
        SELECT DISTINCT food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed, short_lots,
               unit_of_measure_id, first_lot_id FROM lot_group_of_lot
         WHERE lot_id IN (OLD.lot_id, NEW.lot_id);
END;

-- A lot that changes its food, supplier, number or type leaves one group and
-- joins another (a changed expiry moves its group's earliest one); a deleted
-- lot leaves its group.
CREATE TRIGGER lots_group_after_update AFTER UPDATE OF food_id, supplier_id, number, lot_type, expiration_date ON lots
BEGIN
    DELETE FROM lot_groups WHERE food_id = OLD.food_id AND supplier_id = OLD.supplier_id AND number = OLD.number;
    INSERT INTO lot_groups (food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed,
                            short_lots, unit_of_measure_id, first_lot_id)
        SELECT food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed, short_lots,
               unit_of_measure_id, first_lot_id FROM lot_groups_by_rows
         WHERE food_id = OLD.food_id AND supplier_id = OLD.supplier_id AND number = OLD.number;
    DELETE FROM lot_groups WHERE food_id = NEW.food_id AND supplier_id = NEW.supplier_id AND number = NEW.number;
    INSERT INTO lot_groups (food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed,
                            short_lots, unit_of_measure_id, first_lot_id)
        SELECT food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed, short_lots,
               unit_of_measure_id, first_lot_id FROM lot_groups_by_rows
         WHERE food_id = NEW.food_id AND supplier_id = NEW.supplier_id AND number = NEW.number;
END;

-- A renamed food moves its groups within the list.
CREATE TRIGGER foods_group_after_update AFTER UPDATE OF name ON foods
BEGIN
    DELETE FROM lot_groups WHERE food_id = OLD.id;
    INSERT INTO lot_groups (food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed,
                            short_lots, unit_of_measure_id, first_lot_id)
        SELECT food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed, short_lots,
               unit_of_measure_id, first_lot_id FROM lot_groups_by_rows
         WHERE food_id = NEW.id;
END;

CREATE TRIGGER lots_group_after_delete AFTER DELETE ON lots
BEGIN
    DELETE FROM lot_groups WHERE food_id = OLD.food_id AND supplier_id = OLD.supplier_id AND number = OLD.number;
    INSERT INTO lot_groups (food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed,
                            short_lots, unit_of_measure_id, first_lot_id)
        SELECT food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed, short_lots,
               unit_of_measure_id, first_lot_id FROM lot_groups_by_rows
         WHERE food_id = OLD.food_id AND supplier_id = OLD.supplier_id AND number = OLD.number;
END;

INSERT INTO lot_groups (food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed,
                            short_lots, unit_of_measure_id, first_lot_id)
    SELECT food_id, supplier_id, number, earliest_expiry, shown_expiry, food_name, received, placed, short_lots,
               unit_of_measure_id, first_lot_id FROM lot_groups_by_rows;
