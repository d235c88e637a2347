#pragma once
// Flat pre-order views of nested structures, taken as a snapshot when the
// iterator is made: a cache and every cache below it in graph caches, a
// layer or a scene's layers with all their descendants, and a node's
// connections (which nothing walks yet).
//
// Threading: GUI thread; a cache list must not be built while a job adds or
// removes member caches.

#include <QVector>

namespace krel {

class Layer;
class Node;
class NodeCache;
class Scene;

class CacheIterator
{
public:
    explicit CacheIterator(NodeCache* cache);

    bool atEnd() const { return m_position >= m_list.size(); }
    bool hasNext() const { return !atEnd(); }
    // The cache at the position, moving on by one; null at the end.
    NodeCache* next();
    const QVector<NodeCache*>& caches() const { return m_list; }

private:
    void recursiveAdd(NodeCache* cache);

    QVector<NodeCache*> m_list;
    int m_position = 0;
};

class LayerIterator
{
public:
    explicit LayerIterator(Layer* layer);
    explicit LayerIterator(Scene* scene);

    bool atEnd() const { return m_position >= m_list.size(); }
    bool hasNext() const { return !atEnd(); }
    Layer* next();
    const QVector<Layer*>& layers() const { return m_list; }

private:
    void recursiveAdd(Layer* layer);

    QVector<Layer*> m_list;
    int m_position = 0;
};

class NodeConnectionIterator
{
public:
    explicit NodeConnectionIterator(Node* node) { (void)node; }
    bool hasNext() const { return false; }
    void next() {}
};

} // namespace krel
