-- Text search over the quality controls and the rejected lots: a trigram
-- index of the texts each list shows of its own rows (a control's protocol
-- and notes; a rejected lot's protocol, document number, supplier's lot,
-- barcode, food name and description), so that a search whose text appears on few
-- rows finds its candidates here instead of testing every row. The
-- indexes only narrow: each candidate is then tested by the list's own
-- search. Folded as 15_text_search.sql folds.
--
-- Beside them, the controlled lots that a control did not accept and that
-- the list shows (their lot and its food still there): the controls that
-- refused a lot are read here, in a few pages, instead of looking up each
-- one's lot among every lot.
--
-- Contentless and kept by the triggers below in the same transaction as every
-- change of the texts; a contentless index forgets a row only when given the
-- texts it was indexed with.
--
-- A file made before the template held these indexes gets them when it is
-- opened: this text runs again there, hence the drops first and the filling
-- at the end.
DROP TRIGGER IF EXISTS quality_controls_text_search_after_insert;
DROP TRIGGER IF EXISTS quality_controls_text_search_after_delete;
DROP TRIGGER IF EXISTS quality_controls_text_search_after_update;
DROP TRIGGER IF EXISTS lots_rejected_text_search_after_insert;
DROP TRIGGER IF EXISTS lots_rejected_text_search_after_delete;
DROP TRIGGER IF EXISTS lots_rejected_text_search_after_update;
DROP TABLE IF EXISTS quality_control_text_search;
DROP TABLE IF EXISTS rejected_lot_text_search;
DROP TRIGGER IF EXISTS quality_control_refused_lots_after_insert;
DROP TRIGGER IF EXISTS quality_control_refused_lots_after_delete;
DROP TRIGGER IF EXISTS quality_control_refused_lots_after_update;
DROP TRIGGER IF EXISTS quality_control_refused_lots_lot_after_insert;
DROP TRIGGER IF EXISTS quality_control_refused_lots_lot_after_delete;
DROP TRIGGER IF EXISTS quality_control_refused_lots_lot_after_update;
DROP TRIGGER IF EXISTS quality_control_refused_lots_food_after_insert;
DROP TRIGGER IF EXISTS quality_control_refused_lots_food_after_delete;
DROP TRIGGER IF EXISTS quality_control_refused_lots_food_after_update;
DROP VIEW IF EXISTS quality_control_refused_lots_by_rows;
DROP TABLE IF EXISTS quality_control_refused_lots;

CREATE VIRTUAL TABLE quality_control_text_search USING fts5(
    protocol_number, notes, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE rejected_lot_text_search USING fts5(
    protocol_number, delivery_document_number, supplier_lot_number, supplier_food_barcode, supplier_food_name,
    description, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');

CREATE TRIGGER quality_controls_text_search_after_insert AFTER INSERT ON quality_controls
BEGIN
    INSERT INTO quality_control_text_search (rowid, protocol_number, notes)
        VALUES (NEW.id, NEW.protocol_number, NEW.notes);
END;
CREATE TRIGGER quality_controls_text_search_after_delete AFTER DELETE ON quality_controls
BEGIN
    INSERT INTO quality_control_text_search (quality_control_text_search, rowid, protocol_number, notes)
        VALUES ('delete', OLD.id, OLD.protocol_number, OLD.notes);
END;
CREATE TRIGGER quality_controls_text_search_after_update AFTER UPDATE OF id, protocol_number, notes
    ON quality_controls
BEGIN
    INSERT INTO quality_control_text_search (quality_control_text_search, rowid, protocol_number, notes)
        VALUES ('delete', OLD.id, OLD.protocol_number, OLD.notes);
    INSERT INTO quality_control_text_search (rowid, protocol_number, notes)
        VALUES (NEW.id, NEW.protocol_number, NEW.notes);
END;

CREATE TRIGGER lots_rejected_text_search_after_insert AFTER INSERT ON lots_rejected
BEGIN
    INSERT INTO rejected_lot_text_search (rowid, protocol_number, delivery_document_number, supplier_lot_number,
                                          supplier_food_barcode, supplier_food_name, description)
        VALUES (NEW.id, NEW.protocol_number, NEW.delivery_document_number, NEW.supplier_lot_number,
                NEW.supplier_food_barcode, NEW.supplier_food_name, NEW.description);
END;
CREATE TRIGGER lots_rejected_text_search_after_delete AFTER DELETE ON lots_rejected
BEGIN
    INSERT INTO rejected_lot_text_search (rejected_lot_text_search, rowid, protocol_number, delivery_document_number,
                                          supplier_lot_number, supplier_food_barcode, supplier_food_name, description)
        VALUES ('delete', OLD.id, OLD.protocol_number, OLD.delivery_document_number, OLD.supplier_lot_number,
                OLD.supplier_food_barcode, OLD.supplier_food_name, OLD.description);
END;
CREATE TRIGGER lots_rejected_text_search_after_update AFTER UPDATE OF id, protocol_number, delivery_document_number,
    supplier_lot_number, supplier_food_barcode, supplier_food_name, description ON lots_rejected
BEGIN
    INSERT INTO rejected_lot_text_search (rejected_lot_text_search, rowid, protocol_number, delivery_document_number,
                                          supplier_lot_number, supplier_food_barcode, supplier_food_name, description)
        VALUES ('delete', OLD.id, OLD.protocol_number, OLD.delivery_document_number, OLD.supplier_lot_number,
                OLD.supplier_food_barcode, OLD.supplier_food_name, OLD.description);
    INSERT INTO rejected_lot_text_search (rowid, protocol_number, delivery_document_number, supplier_lot_number,
                                          supplier_food_barcode, supplier_food_name, description)
        VALUES (NEW.id, NEW.protocol_number, NEW.delivery_document_number, NEW.supplier_lot_number,
                NEW.supplier_food_barcode, NEW.supplier_food_name, NEW.description);
END;

CREATE TABLE quality_control_refused_lots (
    quality_control_lot_id INTEGER PRIMARY KEY,
    quality_control_id     INTEGER NOT NULL
);
CREATE INDEX idx_quality_control_refused_lots_control ON quality_control_refused_lots(quality_control_id);

-- What the table holds, derived from the rows; each change below replaces
-- the rows of the controlled lots it touches with what this gives for them.
CREATE VIEW quality_control_refused_lots_by_rows AS
    SELECT cl.id AS quality_control_lot_id, cl.quality_control_id
      FROM quality_control_lots cl JOIN lots l ON l.id = cl.lot_id JOIN foods f ON f.id = l.food_id
     WHERE cl.outcome <> 'accepted';

CREATE TRIGGER quality_control_refused_lots_after_insert AFTER INSERT ON quality_control_lots
BEGIN
    INSERT OR REPLACE INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows WHERE quality_control_lot_id = NEW.id;
END;
CREATE TRIGGER quality_control_refused_lots_after_delete AFTER DELETE ON quality_control_lots
BEGIN
    DELETE FROM quality_control_refused_lots WHERE quality_control_lot_id = OLD.id;
END;
CREATE TRIGGER quality_control_refused_lots_after_update AFTER UPDATE OF id, quality_control_id, lot_id, outcome
    ON quality_control_lots
BEGIN
    DELETE FROM quality_control_refused_lots WHERE quality_control_lot_id IN (OLD.id, NEW.id);
    INSERT INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows WHERE quality_control_lot_id = NEW.id;
END;

-- A lot or a food that comes or goes (or changes) brings in or takes out
-- the controlled lots of that lot, or of that food's lots.
CREATE TRIGGER quality_control_refused_lots_lot_after_insert AFTER INSERT ON lots
BEGIN
    INSERT OR REPLACE INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows
         WHERE quality_control_lot_id IN (SELECT id FROM quality_control_lots WHERE lot_id = NEW.id);
END;
CREATE TRIGGER quality_control_refused_lots_lot_after_delete AFTER DELETE ON lots
BEGIN
    DELETE FROM quality_control_refused_lots
     WHERE quality_control_lot_id IN (SELECT id FROM quality_control_lots WHERE lot_id = OLD.id);
END;
CREATE TRIGGER quality_control_refused_lots_lot_after_update AFTER UPDATE OF id, food_id ON lots
BEGIN
    DELETE FROM quality_control_refused_lots
     WHERE quality_control_lot_id IN (SELECT id FROM quality_control_lots WHERE lot_id IN (OLD.id, NEW.id));
    INSERT INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows
         WHERE quality_control_lot_id IN (SELECT id FROM quality_control_lots WHERE lot_id = NEW.id);
END;
CREATE TRIGGER quality_control_refused_lots_food_after_insert AFTER INSERT ON foods
BEGIN
    INSERT OR REPLACE INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows
         WHERE quality_control_lot_id IN (SELECT cl.id FROM lots l JOIN quality_control_lots cl ON cl.lot_id = l.id
                                           WHERE l.food_id = NEW.id);
END;
CREATE TRIGGER quality_control_refused_lots_food_after_delete AFTER DELETE ON foods
BEGIN
    DELETE FROM quality_control_refused_lots
     WHERE quality_control_lot_id IN (SELECT cl.id FROM lots l JOIN quality_control_lots cl ON cl.lot_id = l.id
                                       WHERE l.food_id = OLD.id);
END;
CREATE TRIGGER quality_control_refused_lots_food_after_update AFTER UPDATE OF id ON foods
BEGIN
    DELETE FROM quality_control_refused_lots
     WHERE quality_control_lot_id IN (SELECT cl.id FROM lots l JOIN quality_control_lots cl ON cl.lot_id = l.id
                                       WHERE l.food_id IN (OLD.id, NEW.id));
    INSERT INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows
         WHERE quality_control_lot_id IN (SELECT cl.id FROM lots l JOIN quality_control_lots cl ON cl.lot_id = l.id
                                           WHERE l.food_id = NEW.id);
END;

INSERT INTO quality_control_refused_lots SELECT * FROM quality_control_refused_lots_by_rows;
INSERT INTO quality_control_text_search (rowid, protocol_number, notes)
    SELECT id, protocol_number, notes FROM quality_controls;
INSERT INTO rejected_lot_text_search (rowid, protocol_number, delivery_document_number, supplier_lot_number,
                                      supplier_food_barcode, supplier_food_name, description)
    SELECT id, protocol_number, delivery_document_number, supplier_lot_number, supplier_food_barcode,
           supplier_food_name, description FROM lots_rejected;
-- Filled in one pass, each index is left in one piece.
INSERT INTO quality_control_text_search (quality_control_text_search) VALUES ('optimize');
INSERT INTO rejected_lot_text_search (rejected_lot_text_search) VALUES ('optimize');
