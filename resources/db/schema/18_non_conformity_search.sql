-- Text search over the labels a document's reference choice shows for the
-- non-conformities it offers (the lines of a receiving control that name an
-- issue type): "[protocol] description". A trigram index of each label, and
-- an index of its letters each written three times for a search of one or
-- two characters (as 17_lot_number_letters.sql does for lot numbers), so
-- that a search finds its candidates here instead of testing every label.
-- The indexes only narrow: each candidate is then tested by the choice's own
-- search. The protocol numbers get a plain index too, read for the labels
-- whose protocol begins with or is the typed text.
--
-- Contentless and kept by the triggers below in the same transaction as every
-- change of a line or of its control's protocol; a contentless index forgets
-- a row only when given the text it was indexed with, hence the deletes
-- before the change, from the rows as they still are. A control loses its
-- lines before it goes (they refer to it), so its deletion leaves nothing.
--
-- A file made before the template held these indexes gets them when it is
-- opened: this text runs again there, hence the drops first and the filling
-- at the end.
DROP TRIGGER IF EXISTS non_conformity_search_after_insert;
DROP TRIGGER IF EXISTS non_conformity_search_before_delete;
DROP TRIGGER IF EXISTS non_conformity_search_before_update;
DROP TRIGGER IF EXISTS non_conformity_search_after_update;
DROP TRIGGER IF EXISTS non_conformity_search_before_protocol_update;
DROP TRIGGER IF EXISTS non_conformity_search_after_protocol_update;
DROP VIEW IF EXISTS non_conformity_labels;
DROP TABLE IF EXISTS non_conformity_label_search;
DROP TABLE IF EXISTS non_conformity_label_letters;
DROP INDEX IF EXISTS idx_delivery_controls_protocol;

CREATE INDEX idx_delivery_controls_protocol ON delivery_controls(protocol_number);

CREATE VIRTUAL TABLE non_conformity_label_search USING fts5(
    label, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE non_conformity_label_letters USING fts5(
    letters, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');

-- Every offered line's label, and that label with each character written
-- three times. A NULL text is labelled as an empty one.
CREATE VIEW non_conformity_labels AS
SELECT labelled.id, labelled.label,
       (WITH RECURSIVE tripled(rest, letters) AS (
            SELECT labelled.label, ''
            UNION ALL
            SELECT substr(rest, 2), letters || substr(rest, 1, 1) || substr(rest, 1, 1) || substr(rest, 1, 1)
            FROM tripled WHERE rest <> '')
        SELECT letters FROM tripled WHERE rest = '') AS letters,
       labelled.delivery_control_id
FROM (SELECT dci.id, dci.delivery_control_id,
             '[' || COALESCE(dc.protocol_number, '') || '] ' || COALESCE(dci.description, '') AS label
      FROM delivery_control_issues dci INNER JOIN delivery_controls dc ON dc.id = dci.delivery_control_id
      WHERE dci.issue_type_id IS NOT NULL) AS labelled;

CREATE TRIGGER non_conformity_search_after_insert AFTER INSERT ON delivery_control_issues
    WHEN NEW.issue_type_id IS NOT NULL
BEGIN
    INSERT INTO non_conformity_label_search (rowid, label) SELECT id, label FROM non_conformity_labels
        WHERE id = NEW.id;
    INSERT INTO non_conformity_label_letters (rowid, letters) SELECT id, letters FROM non_conformity_labels
        WHERE id = NEW.id;
END;
CREATE TRIGGER non_conformity_search_before_delete BEFORE DELETE ON delivery_control_issues
    WHEN OLD.issue_type_id IS NOT NULL
BEGIN
    INSERT INTO non_conformity_label_search (non_conformity_label_search, rowid, label)
        SELECT 'delete', id, label FROM non_conformity_labels WHERE id = OLD.id;
    INSERT INTO non_conformity_label_letters (non_conformity_label_letters, rowid, letters)
        SELECT 'delete', id, letters FROM non_conformity_labels WHERE id = OLD.id;
END;
CREATE TRIGGER non_conformity_search_before_update
    BEFORE UPDATE OF id, delivery_control_id, issue_type_id, description ON delivery_control_issues
    WHEN OLD.issue_type_id IS NOT NULL
BEGIN
    INSERT INTO non_conformity_label_search (non_conformity_label_search, rowid, label)
        SELECT 'delete', id, label FROM non_conformity_labels WHERE id = OLD.id;
    INSERT INTO non_conformity_label_letters (non_conformity_label_letters, rowid, letters)
        SELECT 'delete', id, letters FROM non_conformity_labels WHERE id = OLD.id;
END;
CREATE TRIGGER non_conformity_search_after_update
    AFTER UPDATE OF id, delivery_control_id, issue_type_id, description ON delivery_control_issues
    WHEN NEW.issue_type_id IS NOT NULL
BEGIN
    INSERT INTO non_conformity_label_search (rowid, label) SELECT id, label FROM non_conformity_labels
        WHERE id = NEW.id;
    INSERT INTO non_conformity_label_letters (rowid, letters) SELECT id, letters FROM non_conformity_labels
        WHERE id = NEW.id;
END;
CREATE TRIGGER non_conformity_search_before_protocol_update BEFORE UPDATE OF id, protocol_number
    ON delivery_controls
BEGIN
    INSERT INTO non_conformity_label_search (non_conformity_label_search, rowid, label)
        SELECT 'delete', id, label FROM non_conformity_labels WHERE delivery_control_id = OLD.id;
    INSERT INTO non_conformity_label_letters (non_conformity_label_letters, rowid, letters)
        SELECT 'delete', id, letters FROM non_conformity_labels WHERE delivery_control_id = OLD.id;
END;
CREATE TRIGGER non_conformity_search_after_protocol_update AFTER UPDATE OF id, protocol_number
    ON delivery_controls
BEGIN
    INSERT INTO non_conformity_label_search (rowid, label) SELECT id, label FROM non_conformity_labels
        WHERE delivery_control_id = NEW.id;
    INSERT INTO non_conformity_label_letters (rowid, letters) SELECT id, letters FROM non_conformity_labels
        WHERE delivery_control_id = NEW.id;
END;

INSERT INTO non_conformity_label_search (rowid, label) SELECT id, label FROM non_conformity_labels;
INSERT INTO non_conformity_label_letters (rowid, letters) SELECT id, letters FROM non_conformity_labels;
-- Filled in one pass, each index is left in one piece, so that the writes
-- that follow do not keep merging the pieces of the fill.
INSERT INTO non_conformity_label_search (non_conformity_label_search) VALUES ('optimize');
INSERT INTO non_conformity_label_letters (non_conformity_label_letters) VALUES ('optimize');
